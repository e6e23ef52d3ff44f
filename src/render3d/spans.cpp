// DrawSpans: the rasteriser's row loop, and DrawSpan, which fills one row of a triangle. Each
// pixel gets the five running values, the strict depth test and, only when it is nearer, two
// bump offsets and one light-map texel. DrawSpanPortable does this pixel by pixel, exactly as
// described; where SSE2 is available DrawSpan makes the depth test for eight pixels at a time
// and leaves the same bits in both buffers. Where the processor has AVX2 both hand over to the
// versions in spans_avx2.cpp.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d_state.h"

// The low 16 bits of a running 8.8 value are all that is ever read of it: the depth, and the
// integer part (bits 8..15) of the texture coordinates. So a span is drawn from the low 16
// bits of its start values and gradients, in 16-bit arithmetic that wraps the same way.
static inline uint8_t Texel(uint16_t envU, uint16_t envV, uint16_t bumpU, uint16_t bumpV) {
  uint32_t bump = uint32_t(bumpV & 0xFF00) | uint32_t(bumpU >> 8);
  uint8_t u = uint8_t((envU >> 8) + Drawing.bumpOffsetU[bump]);
  uint8_t v = uint8_t((envV >> 8) + Drawing.bumpOffsetV[bump]);
  return Drawing.lightMap[v << 8 | u];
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
// past the value left of the window; the depth of the next window is eight gradients further.
struct SpanLanes {
  uint16_t gradient[SpanValueCount];
  __m128i steps[SpanValueCount];
  __m128i depthWindowStep;
};

SpanLanes MakeSpanLanes(const uint16_t gradient[SpanValueCount]) {
  const __m128i ones = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
  SpanLanes lanes;
  for (int i = 0; i < SpanValueCount; i++) {
    lanes.gradient[i] = gradient[i];
    lanes.steps[i] = _mm_mullo_epi16(Broadcast(gradient[i]), ones);
  }
  lanes.depthWindowStep = Broadcast(uint16_t(Lanes * gradient[SpanDepth]));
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
  const uint8_t* lightMap = Drawing.lightMap;
  const int8_t* bumpOffsetU = Drawing.bumpOffsetU;
  const int8_t* bumpOffsetV = Drawing.bumpOffsetV;
  // Only the depth runs along with every window; the four texture values are worked out for
  // the windows in which some pixel is nearer.
  __m128i depth = _mm_add_epi16(Broadcast(start[SpanDepth]), lanes.steps[SpanDepth]);
  for (int x = left; x <= right; x += Lanes) {
    // Eight pixels from x; the last window of a row ends at column 319 so that no lane leaves
    // the row. Lanes outside the span are left as they were.
    int window = x;
    __m128i inSpan = _mm_set1_epi16(-1);
    if (x > right - (Lanes - 1)) {
      if (x > ScreenWidth - Lanes) {
        window = ScreenWidth - Lanes;
        depth = WindowValues(lanes, SpanDepth, start[SpanDepth], window, left);
      }
      __m128i column = _mm_add_epi16(Broadcast(uint16_t(window)), laneColumn);
      inSpan = _mm_and_si128(_mm_cmpgt_epi16(column, Broadcast(uint16_t(x - 1))),
                             _mm_cmplt_epi16(column, pastLastColumn));
    }
    __m128i* depthWindow = reinterpret_cast<__m128i*>(depthRow + window);
    __m128i stored = _mm_loadu_si128(depthWindow);
    // Strict: equal depth keeps the older pixel.
    __m128i nearer = _mm_and_si128(_mm_cmpgt_epi16(stored, depth), inSpan);
    __m128i nearerBytes = _mm_packs_epi16(nearer, _mm_setzero_si128());
    if (_mm_movemask_epi8(nearerBytes) != 0) {
      __m128i kept = _mm_or_si128(_mm_and_si128(nearer, depth), _mm_andnot_si128(nearer, stored));
      _mm_storeu_si128(depthWindow, kept);
      // The bump and light-map addresses of the eight pixels, (row << 8 | column) each; the
      // texels are then looked up for the pixels that passed.
      __m128i envU = WindowValues(lanes, SpanEnvU, start[SpanEnvU], window, left);
      __m128i envV = WindowValues(lanes, SpanEnvV, start[SpanEnvV], window, left);
      __m128i bumpU = WindowValues(lanes, SpanBumpU, start[SpanBumpU], window, left);
      __m128i bumpV = WindowValues(lanes, SpanBumpV, start[SpanBumpV], window, left);
      alignas(16) uint16_t bumpIndex[Lanes], envIndex[Lanes];
      __m128i bumpRow = _mm_and_si128(bumpV, highByte), envRow = _mm_and_si128(envV, highByte);
      _mm_store_si128(reinterpret_cast<__m128i*>(bumpIndex),
                      _mm_or_si128(bumpRow, _mm_srli_epi16(bumpU, 8)));
      _mm_store_si128(reinterpret_cast<__m128i*>(envIndex),
                      _mm_or_si128(envRow, _mm_srli_epi16(envU, 8)));
      uint8_t* frame = frameRow + window;
      auto drawLane = [&](int lane) {
        uint16_t bump = bumpIndex[lane], env = envIndex[lane];
        uint8_t u = uint8_t(env + bumpOffsetU[bump]);
        uint8_t v = uint8_t((env >> 8) + bumpOffsetV[bump]);
        frame[lane] = lightMap[v << 8 | u];
      };
      unsigned passed = unsigned(_mm_movemask_epi8(nearerBytes));
      if (passed == 0xFF) {
        for (int lane = 0; lane < Lanes; lane++) drawLane(lane);
      } else {
        do {
          drawLane(__builtin_ctz(passed));
          passed &= passed - 1;
        } while (passed != 0);
      }
    }
    depth = _mm_add_epi16(depth, lanes.depthWindowStep);
  }
}

}  // namespace

void DrawSpan(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& s) {
#if PLONK_AVX2_PATHS
  if (CpuAvx2) return DrawSpanAvx2(depthRow, frameRow, left, right, s);
#endif
  DrawSpanLanes(depthRow, frameRow, left, right, s.value, MakeSpanLanes(s.gradient));
}

#else

void DrawSpan(int16_t* depthRow, uint8_t* frameRow, int left, int right, const SpanStart& s) {
  DrawSpanPortable(depthRow, frameRow, left, right, s);
}

#endif

void DrawSpans(TriangleEdges& edges, int rows) {
#if PLONK_AVX2_PATHS
  if (CpuAvx2) {
    if (!DeferTexels) return DrawSpansAvx2(edges, rows);
    return CpuAvx512 ? DrawSpansDeferredAvx512(edges, rows) : DrawSpansDeferredAvx2(edges, rows);
  }
#endif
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
      uint8_t* frameRow = Drawing.frame + edges.rowOffset;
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
