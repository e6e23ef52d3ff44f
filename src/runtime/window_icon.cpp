// The window's icon: "PW" from the intro's own lettering, each glyph doubled, in a fire's
// colours from yellow at the top to red at the bottom, with a dark edge so that it shows on
// light and dark panels alike.
#include "runtime/runtime.h"

#include "data/font.h"

void PaintWindowIcon(uint32_t* argb, int size) {
  constexpr int Side = 32;     // two glyphs of 8 columns, doubled
  constexpr int FirstRow = 2;  // the capitals' rows 2..13, doubled and centred
  constexpr int Top = 4;
  auto lit = [](int x, int y) {
    if (x < 0 || x >= Side || y < Top || y >= Side - Top) return false;
    const unsigned char glyph = x < 16 ? 'P' : 'W';
    int column = (x % 16) / 2, row = FirstRow + (y - Top) / 2;
    return (Font[glyph * 16 + row] >> (7 - column) & 1) != 0;
  };
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      int fx = x * Side / size, fy = y * Side / size;
      uint32_t pixel = 0;  // transparent
      if (lit(fx, fy)) {
        int down = fy - Top;  // 0..23
        uint32_t green = uint32_t(230 - 8 * down);
        uint32_t blue = uint32_t(down < 8 ? 96 - 12 * down : 0);
        pixel = 0xFFFF0000u | green << 8 | blue;
      } else if (lit(fx - 1, fy) || lit(fx + 1, fy) || lit(fx, fy - 1) || lit(fx, fy + 1)) {
        pixel = 0xFF200800u;
      }
      argb[y * size + x] = pixel;
    }
  }
}
