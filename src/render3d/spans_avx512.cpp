// DrawSpansDeferredAvx512: DrawObject's depth pass (see DrawSpansDeferredAvx2) for processors
// with AVX-512 BW and VL. A window is 32 pixels, and the depth test's result is a mask that
// writes the depth and both table addresses of only the pixels that passed, so no window is
// read back to be blended. It leaves the same bits in the depth buffer and the deferred tables.
#include "platform/cpu.h"

#if PLONK_AVX2_PATHS

#include <immintrin.h>

#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d_state.h"

namespace {

constexpr int Lanes = 32;
constexpr int LastWindow = ScreenWidth - Lanes;  // the window that ends at column 319

// The gradients of a triangle as lanes: lane j of a window is j + 1 gradients past the value
// left of the window; the next window is 32 gradients further.
struct WideLanes {
  uint16_t gradient[SpanValueCount];
  __m512i steps[SpanValueCount];
  __m512i windowStep[SpanValueCount];
};

// 1, 2, ... 32: how many gradients past the value left of the window each lane is.
alignas(64) constexpr uint16_t LaneCounts[Lanes] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                    23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

PLONK_TARGET_AVX512 WideLanes MakeWideLanes(const uint16_t gradient[SpanValueCount]) {
  const __m512i ones = _mm512_load_si512(LaneCounts);
  WideLanes lanes;
  for (int i = 0; i < SpanValueCount; i++) {
    lanes.gradient[i] = gradient[i];
    lanes.steps[i] = _mm512_mullo_epi16(_mm512_set1_epi16(int16_t(gradient[i])), ones);
    lanes.windowStep[i] = _mm512_set1_epi16(int16_t(uint16_t(Lanes * gradient[i])));
  }
  return lanes;
}

// The integer bytes of a column value (low byte) and a row value (high byte): a table address.
PLONK_TARGET_AVX512 inline __m512i TableAddress(__m512i column, __m512i row) {
  return _mm512_or_si512(_mm512_and_si512(row, _mm512_set1_epi16(int16_t(0xFF00))), _mm512_srli_epi16(column, 8));
}

// One window of 32 pixels from `window`; only the lanes of `inSpan` are tested.
PLONK_TARGET_AVX512 inline __attribute__((always_inline)) void DeferredWindow(int rowOffset, int window,
                                                                             const __m512i value[SpanValueCount],
                                                                             __mmask32 inSpan) {
  const int k = rowOffset + window;
  const __m512i depth = value[SpanDepth];
  // Strict: equal depth keeps the older pixel.
  const __mmask32 nearer = _mm512_mask_cmpgt_epi16_mask(inSpan, _mm512_loadu_si512(DepthBuffer + k), depth);
  if (nearer == 0) return;
  _mm512_mask_storeu_epi16(DepthBuffer + k, nearer, depth);
  _mm512_mask_storeu_epi16(DeferredBump + k, nearer, TableAddress(value[SpanBumpU], value[SpanBumpV]));
  _mm512_mask_storeu_epi16(DeferredLight + k, nearer, TableAddress(value[SpanEnvU], value[SpanEnvV]));
}

// The lanes from `first` to `last` of a window.
inline __mmask32 LanesFromTo(int first, int last) {
  return __mmask32((0xFFFFFFFFu << first) & (0xFFFFFFFFu >> (Lanes - 1 - last)));
}

// The windows of one span. A window that would leave the row is moved to end at column 319.
PLONK_TARGET_AVX512 inline __attribute__((always_inline)) void TestDeferredSpan(int rowOffset, int left, int right,
                                                                               const uint16_t start[SpanValueCount],
                                                                               const WideLanes& lanes) {
  __m512i value[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++)
    value[i] = _mm512_add_epi16(_mm512_set1_epi16(int16_t(start[i])), lanes.steps[i]);
  for (int x = left; x <= right; x += Lanes) {
    if (x > LastWindow) {
      for (int i = 0; i < SpanValueCount; i++) {
        const uint16_t before = uint16_t(start[i] + uint32_t(uint16_t(LastWindow - left)) * lanes.gradient[i]);
        value[i] = _mm512_add_epi16(_mm512_set1_epi16(int16_t(before)), lanes.steps[i]);
      }
      DeferredWindow(rowOffset, LastWindow, value, LanesFromTo(x - LastWindow, right - LastWindow));
      return;
    }
    DeferredWindow(rowOffset, x, value, LanesFromTo(0, right - x < Lanes ? right - x : Lanes - 1));
    for (int i = 0; i < SpanValueCount; i++) value[i] = _mm512_add_epi16(value[i], lanes.windowStep[i]);
  }
}

}  // namespace

PLONK_TARGET_AVX512 void DrawSpansDeferredAvx512(TriangleEdges& edges, int rows) {
  uint16_t gradient[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) gradient[i] = uint16_t(edges.gradient8[i]);
  const WideLanes lanes = MakeWideLanes(gradient);
  for (; rows > 0; rows--, NextRow(edges)) {
    int32_t left = 0, right = 0;
    uint16_t start[SpanValueCount];
    if (RowSpan(edges, gradient, left, right, start)) TestDeferredSpan(edges.rowOffset, left, right, start, lanes);
  }
}

#endif
