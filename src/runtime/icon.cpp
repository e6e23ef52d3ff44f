// The program's icon, drawn from the show itself: the tunnel in its fire colours, square from
// the middle of the frame, with the letter P of the intro's own font in white, outlined in
// black. The icon tool writes it for the desktop; the window host is handed PaintWindowIcon.
// Needs the precalculated tables (the texture, the tunnel table, the fire palette).
#include "data/font.h"
#include "effects/effects_state.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace {
constexpr int GlyphRows = 16;
constexpr int GlyphColumns = 8;
constexpr uint8_t Letter = 'P';
constexpr uint8_t LetterColour = 255;  // white in the fire palette
constexpr uint8_t OutlineColour = 0;   // black

bool GlyphBit(int row, int column) { return (Font[Letter * GlyphRows + row] & (0x80 >> column)) != 0; }

// The rows of the glyph that have any bit set.
void GlyphRowsUsed(int* first, int* last) {
  *first = GlyphRows;
  *last = -1;
  for (int row = 0; row < GlyphRows; row++) {
    if (Font[Letter * GlyphRows + row] == 0) continue;
    if (row < *first) *first = row;
    *last = row;
  }
}

// Whether icon pixel (x, y) lies in the letter drawn with cells of `cell` pixels from (left, top).
bool InLetter(int x, int y, int left, int top, int cell, int firstRow, int rows) {
  if (x < left || y < top) return false;
  int column = (x - left) / cell, row = (y - top) / cell;
  return column < GlyphColumns && row < rows && GlyphBit(firstRow + row, column);
}
}  // namespace

void DrawIcon(uint8_t* indices, int size) {
  // The tunnel as the lookup pass draws it with no scroll, sampled nearest-neighbour from the
  // middle square of the 320x200 frame: the tunnel's mouth centred.
  const int square = ScreenHeight, offset = (ScreenWidth - ScreenHeight) / 2;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      indices[y * size + x] = Texture[TunnelTable[y * square / size * ScreenWidth + offset + x * square / size]];

  // The letter about seven tenths of the icon high, in whole cells so its pixels stay sharp.
  int firstRow = 0, lastRow = 0;
  GlyphRowsUsed(&firstRow, &lastRow);
  const int rows = lastRow - firstRow + 1;
  const int cell = size * 7 / 10 / rows > 0 ? size * 7 / 10 / rows : 1;
  const int left = (size - GlyphColumns * cell) / 2, top = (size - rows * cell) / 2;
  const int outline = cell / 4 > 0 ? cell / 4 : 1;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      uint8_t& out = indices[y * size + x];
      if (InLetter(x, y, left, top, cell, firstRow, rows)) {
        out = LetterColour;
        continue;
      }
      bool edge = false;
      for (int dy = -outline; dy <= outline && !edge; dy++)
        for (int dx = -outline; dx <= outline && !edge; dx++) edge = InLetter(x + dx, y + dy, left, top, cell, firstRow, rows);
      if (edge) out = OutlineColour;
    }
  }
}

void PaintWindowIcon(uint32_t* argb, int size) {
  constexpr int Largest = 256;
  static uint8_t indices[Largest * Largest];
  if (size < 1 || size > Largest) return;
  DrawIcon(indices, size);
  for (int i = 0; i < size * size; i++) {
    const uint16_t* rgb = &FirePalette->components[indices[i] * 3];
    uint32_t r = rgb[0] >> 8, g = rgb[1] >> 8, b = rgb[2] >> 8;  // 6-bit levels
    r = r << 2 | r >> 4, g = g << 2 | g >> 4, b = b << 2 | b >> 4;
    argb[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}
