// Draws the program's icon: the tunnel of the show in its fire colours, square from the middle
// of the frame, with the letter P of the intro's own font in white, outlined in black.
// Usage: icon SIZE FILE.png (SIZE 16..1024 pixels a side)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/font.h"
#include "effects/effects.h"
#include "effects/effects_state.h"
#include "palette/palette.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace {

constexpr int GlyphRows = 16;
constexpr int GlyphColumns = 8;
constexpr uint8_t Letter = 'P';
constexpr uint8_t LetterColour = 255;  // white in the fire palette
constexpr uint8_t OutlineColour = 0;   // black

bool GlyphBit(int row, int column) {
  return (Font[Letter * GlyphRows + row] & (0x80 >> column)) != 0;
}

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

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fputs("usage: icon SIZE FILE.png (SIZE 16..1024)\n", stderr);
    return 2;
  }

  AllocateBuffers();
  Precalculate();
  CurrentTexture = Texture;
  CurrentLookupTable = TunnelTable;
  ScrollU = 0;
  ScrollV = 0;
  RenderLookup();

  // The middle square of the 320x200 frame, sampled nearest-neighbour: the tunnel's mouth centred.
  const int square = ScreenHeight, offset = (ScreenWidth - ScreenHeight) / 2;
  std::vector<uint8_t> pixels(size_t(size) * size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      pixels[size_t(y) * size + x] = FrameBuffer[y * square / size * ScreenWidth + offset + x * square / size];

  // The letter about seven tenths of the icon high, in whole cells so its pixels stay sharp.
  int firstRow = 0, lastRow = 0;
  GlyphRowsUsed(&firstRow, &lastRow);
  const int rows = lastRow - firstRow + 1;
  const int cell = size * 7 / 10 / rows > 0 ? size * 7 / 10 / rows : 1;
  const int left = (size - GlyphColumns * cell) / 2, top = (size - rows * cell) / 2;
  const int outline = cell / 4 > 0 ? cell / 4 : 1;
  std::vector<uint8_t> drawn(pixels);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      uint8_t& out = drawn[size_t(y) * size + x];
      if (InLetter(x, y, left, top, cell, firstRow, rows)) {
        out = LetterColour;
        continue;
      }
      for (int dy = -outline; dy <= outline && out != OutlineColour; dy++)
        for (int dx = -outline; dx <= outline; dx++)
          if (InLetter(x + dx, y + dy, left, top, cell, firstRow, rows)) {
            out = OutlineColour;
            break;
          }
    }
  }

  uint8_t levels[PaletteComponents];
  for (int i = 0; i < PaletteComponents; i++) levels[i] = uint8_t(FirePalette->components[i] >> 8);
  if (!WritePalettedPng(argv[2], drawn.data(), size, size, levels)) {
    std::fprintf(stderr, "icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
