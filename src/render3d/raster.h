// The rasteriser's per-triangle edge state, shared by DrawTriangle (which sets it up) and
// DrawSpans (which draws rows from it), and the 32-bit register arithmetic both use.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// The five values interpolated across a triangle.
enum SpanValue { SpanDepth, SpanEnvU, SpanEnvV, SpanBumpU, SpanBumpV, SpanValueCount };

constexpr int FixedShift16 = 16;  // 16.16 edges and edge values
constexpr int FixedShift8 = 8;    // 8.8 gradients and running span values

struct TriangleEdges {
  int32_t rowOffset;                      // y * 320 of the current row
  int32_t leftX16, rightX16;              // edge columns, 16.16
  int32_t leftSlope16, rightSlope16;      // per row down
  int32_t value16[SpanValueCount];        // values on the left edge, 16.16
  int32_t valueSlope16[SpanValueCount];   // per row down
  int32_t gradient8[SpanValueCount];      // per pixel to the right, 8.8, fixed per triangle
};

// Draws `rows` consecutive rows from the edge state, advancing the edges after each row.
void DrawSpans(TriangleEdges& edges, int rows);

// One row of a triangle: the low 16 bits of the five 8.8 values left of its first pixel, and of
// the per-pixel gradients (only those bits are ever read).
struct SpanStart {
  uint16_t value[SpanValueCount];
  uint16_t gradient[SpanValueCount];
};
// Draws pixels left..right (0 <= left < right <= 319) of the rows given. DrawSpanPortable goes
// pixel by pixel; DrawSpan gives the same result, several pixels at a time where it can.
void DrawSpan(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& start);
void DrawSpanPortable(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& start);
// The same two for processors with AVX2 (spans_avx2.cpp), which DrawSpans and DrawSpan choose
// when CpuAvx2 is set.
void DrawSpansAvx2(TriangleEdges& edges, int rows);
void DrawSpanAvx2(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& start);
// With DeferTexels set, DrawSpans takes DrawSpansDeferredAvx2, which only tests the depths and
// keeps the table addresses of the pixels that pass; DrawDeferredTexelsAvx2 then draws the
// texel of every pixel the depth buffer shows covered, once.
void DrawSpansDeferredAvx2(TriangleEdges& edges, int rows);
// The same depth pass in 32-pixel windows with masked stores (spans_avx512.cpp), taken where
// CpuAvx512 is set too.
void DrawSpansDeferredAvx512(TriangleEdges& edges, int rows);
void DrawDeferredTexelsAvx2();

// Arithmetic of 32-bit registers: sums and products wrap instead of overflowing.
inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Shl16(int32_t a) { return int32_t(uint32_t(a) << FixedShift16); }

// The vector row loops' span of the current row: its first and last pixel on the screen and
// the low 16 bits of its values left of the first. False when the row draws nothing: a span
// whose ends fall on the same pixel, or one left of the screen.
inline bool RowSpan(const TriangleEdges& edges, const uint16_t gradient[SpanValueCount], int32_t& left,
                    int32_t& right, uint16_t start[SpanValueCount]) {
  left = edges.leftX16 >> FixedShift16;
  right = edges.rightX16 >> FixedShift16;
  if (right >= ScreenWidth) right = ScreenWidth - 1;
  if (right <= left || right <= 0) return false;
  for (int i = 0; i < SpanValueCount; i++) start[i] = uint16_t(edges.value16[i] >> FixedShift8);
  if (left < 0) {
    for (int i = 0; i < SpanValueCount; i++) start[i] = uint16_t(start[i] + uint32_t(-left) * gradient[i]);
    left = 0;
  }
  return true;
}

// The edges and their values one row down.
inline void NextRow(TriangleEdges& edges) {
  edges.leftX16 = Add32(edges.leftX16, edges.leftSlope16);
  edges.rightX16 = Add32(edges.rightX16, edges.rightSlope16);
  for (int i = 0; i < SpanValueCount; i++) edges.value16[i] = Add32(edges.value16[i], edges.valueSlope16[i]);
  edges.rowOffset += ScreenWidth;
}
