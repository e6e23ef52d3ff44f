// The fractal height map by midpoint displacement (frame first, then the square pass) and the
// Texture, which is the height map halved.
#include <cstring>

#include "effects/effects.h"
#include "effects/effects_state.h"

// A fresh draw's low byte, read as signed, scaled by the span factor: the 16-bit product
// shifted right arithmetically by 7, so the division rounds toward minus infinity.
static int Displacement(int8_t factor) {
  int8_t draw = int8_t(NextRandom() & 0xFF);
  return (draw * factor) >> 7;
}

static uint8_t& Cell(int x, int y) { return HeightMap[y * TextureSize + x]; }

// base + d, wrapping modulo 256: on purpose no clamping, a sum past 255 or below 0 wraps.
static uint8_t Displaced(int base, int8_t factor) { return uint8_t(base + Displacement(factor)); }

// Computes cell (x, y) from the mean of the two end cells, only while it still holds 0.
static void EdgeMidpoint(int x, int y, int xa, int ya, int xb, int yb, int8_t factor) {
  if (Cell(x, y) != 0) return;
  Cell(x, y) = Displaced((Cell(xa, ya) + Cell(xb, yb)) / 2, factor);
}

void SubdivideRow(uint8_t a, uint8_t b) {
  if (b - a <= 1) return;
  int m = (a + b) / 2;
  int base = (Cell(a, 0) + Cell(b, 0)) / 2;
  Cell(m, 0) = Displaced(base, int8_t(b - a));  // a span of 128 reads -128, 255 reads -1
  SubdivideRow(a, uint8_t(m));
  SubdivideRow(uint8_t(m), b);
}

void SubdivideColumn(uint8_t a, uint8_t b) {
  if (b - a <= 1) return;
  int m = (a + b) / 2;
  int base = (Cell(0, a) + Cell(0, b)) / 2;
  Cell(0, m) = Displaced(base, int8_t(b - a));
  SubdivideColumn(a, uint8_t(m));
  SubdivideColumn(uint8_t(m), b);
}

void SubdivideSquare(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
  if (x1 - x0 <= 1 && y1 - y0 <= 1) return;
  int mx = (x0 + x1) / 2;
  int my = (y0 + y1) / 2;
  // The centre is written on every visit, even where a one-cell-wide rectangle puts it on
  // the left edge; its factor is the summed spans mod 256, halved (0 for a 128x128 square).
  int8_t centreFactor = int8_t(((x1 - x0 + y1 - y0) & 0xFF) / 2);
  int cornerSum = Cell(x0, y0) + Cell(x1, y0) + Cell(x0, y1) + Cell(x1, y1);
  Cell(mx, my) = Displaced(cornerSum / 4, centreFactor);

  // Edge midpoints only where still 0 (not yet computed); a computed 0 is computed again.
  // The corners are read afresh for each: in a rectangle one cell high or wide a midpoint
  // falls on a corner, and a corner that computed 0 is rewritten here.
  int8_t verticalFactor = int8_t(y1 - y0);
  int8_t horizontalFactor = int8_t(x1 - x0);
  EdgeMidpoint(x0, my, x0, y0, x0, y1, verticalFactor);  // left
  EdgeMidpoint(x1, my, x1, y0, x1, y1, verticalFactor);  // right
  EdgeMidpoint(mx, y0, x0, y0, x1, y0, horizontalFactor);  // top
  EdgeMidpoint(mx, y1, x0, y1, x1, y1, horizontalFactor);  // bottom

  // Column by column, so the rectangles above and to the left are finished first.
  SubdivideSquare(x0, y0, uint8_t(mx), uint8_t(my));
  SubdivideSquare(x0, uint8_t(my), uint8_t(mx), y1);
  SubdivideSquare(uint8_t(mx), y0, x1, uint8_t(my));
  SubdivideSquare(uint8_t(mx), uint8_t(my), x1, y1);
}

void GenerateHeightMap() {
  std::memset(HeightMap, 0, TextureSize * TextureSize);
  uint8_t corner = uint8_t(NextRandom() & 0xFF);
  Cell(0, 0) = Cell(255, 0) = Cell(0, 255) = Cell(255, 255) = corner;
  SubdivideRow(0, 255);
  std::memcpy(&Cell(0, 255), &Cell(0, 0), 255);  // last row = first row, so the map tiles
  SubdivideColumn(0, 255);
  for (int y = 0; y < 255; y++) Cell(255, y) = Cell(0, y);
  SubdivideSquare(0, 0, 255, 255);
}

void FillTexture() {
  for (int i = 0; i < TextureSize * TextureSize; i++) Texture[i] = uint8_t(HeightMap[i] >> 1);
}
