// The text writer: each 8x16 glyph of the Font doubled to 16x32 pixels in colour index 1, the
// pen advancing 14 pixels so that neighbouring letters share a column and join.
#include "data/font.h"
#include "effects/effects.h"
#include "platform/platform.h"

constexpr int GlyphRows = 16;
constexpr int GlyphColumns = 8;
constexpr int PenAdvance = 14;  // on purpose less than the 16 drawn: letters overlap by one column
constexpr uint8_t TextColour = 1;

// No clipping: the caller places every string inside the 320-pixel-wide image.
void DrawText(const char* text, int x, int y, uint8_t* image) {
  for (int penX = x; *text != 0; text++, penX += PenAdvance) {
    const uint8_t* glyph = Font + uint8_t(*text) * GlyphRows;
    for (int row = 0; row < GlyphRows; row++) {
      uint8_t bits = glyph[row];
      if (bits == 0) continue;
      uint8_t* top = image + (y + 2 * row) * ScreenWidth + penX;
      for (int column = 0; column < GlyphColumns; column++) {
        if (!(bits & (0x80 >> column))) continue;
        top[2 * column] = top[2 * column + 1] = TextColour;
        top[ScreenWidth + 2 * column] = top[ScreenWidth + 2 * column + 1] = TextColour;
      }
    }
  }
}
