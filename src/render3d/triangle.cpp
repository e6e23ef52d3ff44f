// DrawTriangle: orders the corners, rejects and clips the face, fixes the per-pixel gradients
// from the middle row, then walks the upper and lower halves with DrawSpans. Integer only,
// apart from rounding the three corner depths.
#include <cstdint>
#include <utility>

#include "platform/numbers.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d.h"

// Top to bottom; corners on one row by screenX read as unsigned.
static bool Above(const Vertex* p, const Vertex* q) {
  if (p->screenY != q->screenY) return p->screenY < q->screenY;
  return uint16_t(p->screenX) < uint16_t(q->screenX);
}

static void CornerValues(const Vertex* p, int32_t values[SpanValueCount]) {
  values[SpanDepth] = RoundToInt16(p->z);
  values[SpanEnvU] = p->envU;
  values[SpanEnvV] = p->envV;
  values[SpanBumpU] = p->bumpU;
  values[SpanBumpV] = p->bumpV;
}

static void AdvanceEdges(TriangleEdges& edges, int32_t rows) {
  edges.leftX16 = Add32(edges.leftX16, Mul32(rows, edges.leftSlope16));
  edges.rightX16 = Add32(edges.rightX16, Mul32(rows, edges.rightSlope16));
  for (int i = 0; i < SpanValueCount; i++)
    edges.value16[i] = Add32(edges.value16[i], Mul32(rows, edges.valueSlope16[i]));
}

void DrawTriangle(const Vertex* a, const Vertex* b, const Vertex* c) {
  if (Above(b, a)) std::swap(a, b);
  if (Above(c, b)) std::swap(b, c);
  if (Above(b, a)) std::swap(a, b);
  // A flat top has A on the left, now comparing the columns as signed numbers.
  if (a->screenY == b->screenY && a->screenX > b->screenX) std::swap(a, b);

  const int32_t ax = a->screenX, ay = a->screenY;
  const int32_t bx = b->screenX, by = b->screenY;
  const int32_t cx = c->screenX, cy = c->screenY;
  const int32_t height = cy - ay;
  if (height == 0 || cy < 0 || ay >= ScreenHeight) return;
  if (ax < 0 && bx < 0 && cx < 0) return;
  if (ax >= ScreenWidth && bx >= ScreenWidth && cx >= ScreenWidth) return;

  // Rows ay..by-1 and by..cy-1; row cy is never drawn. Skipped rows still advance the edges.
  int32_t upperCount = by - ay, lowerCount = cy - by;
  int32_t upperSkip = 0, lowerSkip = 0;
  TriangleEdges edges;
  edges.rowOffset = ScreenWidth * ay;
  if (cy >= ScreenHeight) {
    if (by >= ScreenHeight) {
      upperCount -= by - ScreenHeight;
      lowerCount = 0;
    } else {
      lowerCount -= cy - ScreenHeight;
    }
  }
  if (ay < 0) {
    edges.rowOffset = 0;
    if (by < 0) {
      upperSkip = by - ay;
      upperCount = 0;
      lowerSkip = -by;
      lowerCount -= -by;
    } else {
      upperSkip = -ay;
      upperCount -= -ay;
    }
  }

  int32_t va[SpanValueCount], vb[SpanValueCount], vc[SpanValueCount];
  CornerValues(a, va);
  CornerValues(b, vb);
  CornerValues(c, vc);

  // On B's row: t is the fraction (16.16) of the way down the long edge A->C, and w the
  // signed distance from B to the long edge. Less than one pixel of width draws nothing,
  // which also keeps the gradient divisions in range.
  const int32_t t16 = Shl16(by - ay) / height;
  const int32_t longSlope16 = Shl16(cx - ax) / height;
  const int32_t width16 = Add32(Mul32(cx - ax, t16), Shl16(ax - bx));
  if (width16 >= -65536 && width16 <= 65535) return;
  for (int i = 0; i < SpanValueCount; i++) {
    int32_t across16 = Add32(Mul32(vc[i] - va[i], t16), Shl16(va[i] - vb[i]));
    // A 48-bit numerator: the 16.16 difference shifted up by 16 more bits.
    int64_t quotient = int64_t(across16) * 65536 / width16;
    edges.gradient8[i] = int32_t(quotient) >> FixedShift8;
  }

  bool leftIsShort;
  if (by > ay) {
    const int32_t upperRows = by - ay;
    const int32_t shortSlope16 = Shl16(bx - ax) / upperRows;
    if (shortSlope16 > longSlope16) {
      edges.leftSlope16 = longSlope16;
      edges.rightSlope16 = shortSlope16;
      for (int i = 0; i < SpanValueCount; i++) edges.valueSlope16[i] = Shl16(vc[i] - va[i]) / height;
      leftIsShort = false;
    } else {
      edges.leftSlope16 = shortSlope16;
      edges.rightSlope16 = longSlope16;
      for (int i = 0; i < SpanValueCount; i++) edges.valueSlope16[i] = Shl16(vb[i] - va[i]) / upperRows;
      leftIsShort = true;
    }
    edges.leftX16 = edges.rightX16 = Shl16(ax);
    for (int i = 0; i < SpanValueCount; i++) edges.value16[i] = Shl16(va[i]);
    AdvanceEdges(edges, upperSkip);
    DrawSpans(edges, upperCount);
  } else {
    // Flat top: the left edge is the long one from A; the right slope is set below.
    edges.leftX16 = Shl16(ax);
    edges.rightX16 = Shl16(bx);
    edges.leftSlope16 = longSlope16;
    edges.rightSlope16 = 0;
    for (int i = 0; i < SpanValueCount; i++) {
      edges.value16[i] = Shl16(va[i]);
      edges.valueSlope16[i] = Shl16(vc[i] - va[i]) / height;
    }
    leftIsShort = false;
  }

  if (lowerCount <= 0) return;
  const int32_t lowerRows = cy - by;
  const int32_t lowerSlope16 = Shl16(cx - bx) / lowerRows;
  // On purpose: the running edges are not reset to B's values; they go on from where the
  // upper half left them.
  if (leftIsShort) {
    edges.leftSlope16 = lowerSlope16;
    for (int i = 0; i < SpanValueCount; i++) edges.valueSlope16[i] = Shl16(vc[i] - vb[i]) / lowerRows;
  } else {
    edges.rightSlope16 = lowerSlope16;
  }
  AdvanceEdges(edges, lowerSkip);
  DrawSpans(edges, lowerCount);
}
