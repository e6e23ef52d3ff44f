// DrawSpans: the rasteriser's row loop, and DrawSpan, which fills one row of a triangle. Each
// pixel gets the five running values, the strict depth test and, only when it is nearer, two
// bump offsets and one light-map texel. DrawSpanPortable does this pixel by pixel, exactly as
// described; where SSE2 is available DrawSpan makes the same test for eight pixels at a time
// and gives the same bits in both buffers.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/effects_state.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d_state.h"

// The low 16 bits of a running 8.8 value are all that is ever read of it: the depth, and the
// integer part (bits 8..15) of the texture coordinates. So a span is drawn from the low 16
// bits of its start values and gradients, in 16-bit arithmetic that wraps the same way.
static inline uint8_t Texel(uint16_t envU, uint16_t envV, uint16_t bumpU, uint16_t bumpV) {
  uint32_t bump = uint32_t(bumpV & 0xFF00) | uint32_t(bumpU >> 8);
  uint8_t u = uint8_t((envU >> 8) + BumpOffsetU[bump]);
  uint8_t v = uint8_t((envV >> 8) + BumpOffsetV[bump]);
  return LightMap[v << 8 | u];
}

void DrawSpanPortable(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& s) {
  uint16_t value[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) value[i] = s.value[i];
  for (int x = left; x <= right; x++) {
    // The gradients are added before each pixel, the first one included.
    for (int i = 0; i < SpanValueCount; i++) value[i] = uint16_t(value[i] + s.gradient[i]);
    int16_t depth = int16_t(value[SpanDepth]);
    if (depthRow[x] <= depth) continue;  // strict: equal depth keeps the older pixel
    depthRow[x] = depth;
    frameRow[x] = Texel(value[SpanEnvU], value[SpanEnvV], value[SpanBumpU], value[SpanBumpV]);
  }
}

#if defined(__SSE2__)

namespace {

constexpr int Lanes = 8;

inline __m128i Broadcast(uint16_t value) { return _mm_set1_epi16(int16_t(value)); }

// The gradients of a triangle as lanes: lane j of a window of eight pixels is j + 1 gradients
// past the value left of the window; the next window is eight gradients further.
struct SpanLanes {
  uint16_t gradient[SpanValueCount];
  __m128i steps[SpanValueCount];
  __m128i windowStep[SpanValueCount];
};

SpanLanes MakeSpanLanes(const uint16_t gradient[SpanValueCount]) {
  const __m128i ones = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
  SpanLanes lanes;
  for (int i = 0; i < SpanValueCount; i++) {
    lanes.gradient[i] = gradient[i];
    lanes.steps[i] = _mm_mullo_epi16(Broadcast(gradient[i]), ones);
    lanes.windowStep[i] = Broadcast(uint16_t(Lanes * gradient[i]));
  }
  return lanes;
}

// Lane j holds the value of pixel window + j: start + (window - left + 1 + j) gradients.
inline __m128i WindowValues(const SpanLanes& lanes, int i, uint16_t start, int window, int left) {
  uint16_t before = uint16_t(start + uint16_t(window - left) * lanes.gradient[i]);
  return _mm_add_epi16(Broadcast(before), lanes.steps[i]);
}

void DrawSpanLanes(int16_t* depthRow, uint8_t* frameRow, int left, int right,
                   const uint16_t start[SpanValueCount], const SpanLanes& lanes) {
  const __m128i laneColumn = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i pastLastColumn = Broadcast(uint16_t(right + 1));
  const __m128i highByte = Broadcast(0xFF00);
  const uint8_t* lightMap = LightMap;
  const int8_t* bumpOffsetU = BumpOffsetU;
  const int8_t* bumpOffsetV = BumpOffsetV;
  __m128i value[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) value[i] = _mm_add_epi16(Broadcast(start[i]), lanes.steps[i]);
  __m128i column = _mm_add_epi16(Broadcast(uint16_t(left)), laneColumn);
  for (int x = left; x <= right; x += Lanes) {
    // Eight pixels from x; the last window of a row ends at column 319 so that no lane leaves
    // the row. Lanes outside the span are written back as they were.
    int window = x;
    __m128i inSpan = _mm_cmplt_epi16(column, pastLastColumn);
    if (x > ScreenWidth - Lanes) {
      window = ScreenWidth - Lanes;
      column = _mm_add_epi16(Broadcast(uint16_t(window)), laneColumn);
      inSpan = _mm_and_si128(_mm_cmpgt_epi16(column, Broadcast(uint16_t(x - 1))),
                             _mm_cmplt_epi16(column, pastLastColumn));
      for (int i = 0; i < SpanValueCount; i++) value[i] = WindowValues(lanes, i, start[i], window, left);
    }
    __m128i* depthWindow = reinterpret_cast<__m128i*>(depthRow + window);
    __m128i stored = _mm_loadu_si128(depthWindow);
    // Strict: equal depth keeps the older pixel.
    __m128i nearer = _mm_and_si128(_mm_cmpgt_epi16(stored, value[SpanDepth]), inSpan);
    __m128i kept = _mm_or_si128(_mm_and_si128(nearer, value[SpanDepth]), _mm_andnot_si128(nearer, stored));
    _mm_storeu_si128(depthWindow, kept);
    __m128i nearerBytes = _mm_packs_epi16(nearer, _mm_setzero_si128());
    if (_mm_movemask_epi8(nearerBytes) != 0) {
      // The bump and light-map addresses of the eight pixels, (row << 8 | column) each. All
      // eight texels are looked up (every address lies inside the tables), then merged into
      // the frame row under the depth test's mask.
      alignas(16) uint16_t bumpIndex[Lanes], envIndex[Lanes];
      __m128i bumpRow = _mm_and_si128(value[SpanBumpV], highByte);
      __m128i envRow = _mm_and_si128(value[SpanEnvV], highByte);
      _mm_store_si128(reinterpret_cast<__m128i*>(bumpIndex), _mm_or_si128(bumpRow, _mm_srli_epi16(value[SpanBumpU], 8)));
      _mm_store_si128(reinterpret_cast<__m128i*>(envIndex), _mm_or_si128(envRow, _mm_srli_epi16(value[SpanEnvU], 8)));
      alignas(8) uint8_t texels[Lanes];
      for (int lane = 0; lane < Lanes; lane++) {
        uint16_t bump = bumpIndex[lane], env = envIndex[lane];
        uint8_t u = uint8_t(env + bumpOffsetU[bump]);
        uint8_t v = uint8_t((env >> 8) + bumpOffsetV[bump]);
        texels[lane] = lightMap[v << 8 | u];
      }
      __m128i* frameWindow = reinterpret_cast<__m128i*>(frameRow + window);
      __m128i drawn = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels));
      __m128i old = _mm_loadl_epi64(frameWindow);
      drawn = _mm_or_si128(_mm_and_si128(nearerBytes, drawn), _mm_andnot_si128(nearerBytes, old));
      _mm_storel_epi64(frameWindow, drawn);
    }
    for (int i = 0; i < SpanValueCount; i++) value[i] = _mm_add_epi16(value[i], lanes.windowStep[i]);
    column = _mm_add_epi16(column, Broadcast(Lanes));
  }
}

}  // namespace

void DrawSpan(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& s) {
  DrawSpanLanes(depthRow, frameRow, left, right, s.value, MakeSpanLanes(s.gradient));
}

#else

void DrawSpan(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& s) {
  DrawSpanPortable(depthRow, frameRow, left, right, s);
}

#endif

void DrawSpans(TriangleEdges& edges, int rows) {
  SpanStart span;
  for (int i = 0; i < SpanValueCount; i++) span.gradient[i] = uint16_t(edges.gradient8[i]);
#if defined(__SSE2__)
  const SpanLanes lanes = MakeSpanLanes(span.gradient);
#endif
  for (; rows > 0; rows--) {
    int32_t left = edges.leftX16 >> FixedShift16;
    int32_t right = edges.rightX16 >> FixedShift16;
    if (right >= ScreenWidth) right = ScreenWidth - 1;
    int32_t start8[SpanValueCount];
    for (int i = 0; i < SpanValueCount; i++) start8[i] = edges.value16[i] >> FixedShift8;
    if (left < 0) {
      for (int i = 0; i < SpanValueCount; i++) start8[i] = Add32(start8[i], Mul32(-left, edges.gradient8[i]));
      left = 0;
    }
    // A span whose ends fall on the same pixel is not drawn.
    if (right - left > 0) {
      for (int i = 0; i < SpanValueCount; i++) span.value[i] = uint16_t(start8[i]);
      int16_t* depthRow = DepthBuffer + edges.rowOffset;
      uint8_t* frameRow = FrameBuffer + edges.rowOffset;
#if defined(__SSE2__)
      DrawSpanLanes(depthRow, frameRow, left, right, span.value, lanes);
#else
      DrawSpanPortable(depthRow, frameRow, left, right, span);
#endif
    }
    edges.leftX16 = Add32(edges.leftX16, edges.leftSlope16);
    edges.rightX16 = Add32(edges.rightX16, edges.rightSlope16);
    for (int i = 0; i < SpanValueCount; i++)
      edges.value16[i] = Add32(edges.value16[i], edges.valueSlope16[i]);
    edges.rowOffset += ScreenWidth;
  }
}
