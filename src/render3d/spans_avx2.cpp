// DrawSpansAvx2 and DrawSpanAvx2: the rasteriser's row loop and span fill for processors with
// AVX2. They leave the same bits in both buffers as DrawSpans and DrawSpanPortable (spans.cpp),
// which remain the reference. The work is split in two passes: the depth test runs sixteen
// pixels to a window and keeps the table addresses of the pixels that passed, whole windows in
// one list and the passed pixels of the other windows packed into another; the texels of the
// lists are then looked up in straight loops. Each pixel of a triangle is drawn at most once, so
// the frame comes out as from the pixel-by-pixel order; a triangle's lists are finished before
// the next triangle starts.
// For DrawObject the texels are deferred instead (DrawSpansDeferredAvx2): the depth pass over all
// faces keeps, at each pixel that passes, the two table addresses of that pixel, and
// DrawDeferredTexelsAvx2 then looks up one texel for each covered pixel. The strict test lets
// only a nearer face replace what a pixel holds, so the addresses left are those of the last
// write the pixel-by-pixel order makes there, and the texel is the same.
#include "platform/cpu.h"

#if PLONK_AVX2_PATHS

#include <immintrin.h>

#include <array>

#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d_state.h"

namespace {

constexpr int Lanes = 16;
constexpr int LastWindow = ScreenWidth - Lanes;  // the window that ends at column 319

PLONK_TARGET_AVX2 inline __m256i Broadcast(uint16_t value) { return _mm256_set1_epi16(int16_t(value)); }

// For each set of passed lanes among eight (bit j: lane j), the byte shuffle that moves the
// 16-bit words of those lanes, in order, to the front.
constexpr std::array<std::array<uint8_t, 16>, 256> PackShuffles = [] {
  std::array<std::array<uint8_t, 16>, 256> table{};
  for (int mask = 0; mask < 256; mask++) {
    int k = 0;
    for (int lane = 0; lane < 8; lane++) {
      if (!(mask >> lane & 1)) continue;
      table[mask][2 * k] = uint8_t(2 * lane);
      table[mask][2 * k + 1] = uint8_t(2 * lane + 1);
      k++;
    }
    for (; k < 8; k++) table[mask][2 * k] = table[mask][2 * k + 1] = 0x80;
  }
  return table;
}();

// The pixels of a triangle that passed the depth test, in the order drawn: the bump-table and
// light-map addresses (row << 8 | column) as one pair, bump in the low half, and the place in
// the frame. A row adds at most 320; the list is drawn out before it could overflow, and a few
// entries of room take the eight-word stores at its end.
constexpr int ListRoom = 2 * ScreenWidth + Lanes;
struct PassedPixels {
  alignas(32) uint32_t addresses[ListRoom];
  alignas(32) uint16_t place[ListRoom];
};

// The light-map address `light` moved by the two bump offsets of `bump`, each byte wrapping on
// its own (the column in the low byte, the row in the high byte): two byte adds, to the low and
// the high byte register of one word.
inline __attribute__((always_inline)) uint32_t Bumped(uint32_t light, uint32_t bump, const int8_t* bumpOffsetU,
                                                      const int8_t* bumpOffsetV) {
  asm("addb (%[u],%q[b]), %b[l]\n\taddb (%[v],%q[b]), %h[l]"
      : [l] "+Q"(light)
      : [u] "R"(bumpOffsetU), [v] "R"(bumpOffsetV), [b] "R"(bump)
      : "cc");
  return light;
}

// The texels of the list.
PLONK_TARGET_AVX2 void DrawPassed(PassedPixels& list, int count, uint8_t* frame) {
  const uint8_t* lightMap = Drawing.lightMap;
  const int8_t* bumpOffsetU = Drawing.bumpOffsetU;
  const int8_t* bumpOffsetV = Drawing.bumpOffsetV;
  for (int i = 0; i < count; i++) {
    uint32_t bump = list.addresses[i] & 0xFFFF, light = list.addresses[i] >> 16;
    frame[list.place[i]] = lightMap[Bumped(light, bump, bumpOffsetU, bumpOffsetV)];
  }
}

// Windows in which all sixteen pixels passed: the bump-table and light-map addresses of each
// pixel as one pair (bump in the low half), in the order the in-lane unpacks leave them, and the
// frame place of the window's first pixel.
constexpr int FullRoom = 2 * (ScreenWidth / 16);
struct FullWindows {
  alignas(32) uint32_t addresses[FullRoom][16];
  int32_t place[FullRoom];
};
// The pixel of each entry: the unpacks of sixteen lanes give lanes 0-3 and 8-11, then 4-7 and 12-15.
constexpr int FullColumn[16] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};

// The texels of the whole windows: sixteen pixels each, at places known from the window's first.
PLONK_TARGET_AVX2 void DrawFull(const FullWindows& full, int count, uint8_t* frame) {
  const uint8_t* lightMap = Drawing.lightMap;
  const int8_t* bumpOffsetU = Drawing.bumpOffsetU;
  const int8_t* bumpOffsetV = Drawing.bumpOffsetV;
  for (int w = 0; w < count; w++) {
    uint8_t* pixels = frame + full.place[w];
    const uint32_t* addresses = full.addresses[w];
#pragma GCC unroll 16
    for (int j = 0; j < 16; j++)
      pixels[FullColumn[j]] =
          lightMap[Bumped(addresses[j] >> 16, addresses[j] & 0xFFFF, bumpOffsetU, bumpOffsetV)];
  }
}

// Appends the lanes of one half window (eight words each) that `passed` names at entry `at`;
// returns the new length.
PLONK_TARGET_AVX2 inline int Append(PassedPixels& list, int at, unsigned passed, __m128i bump, __m128i light,
                                    __m128i place) {
  const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PackShuffles[passed].data()));
  const __m128i bumps = _mm_shuffle_epi8(bump, shuffle), lights = _mm_shuffle_epi8(light, shuffle);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(list.addresses + at), _mm_unpacklo_epi16(bumps, lights));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(list.addresses + at + 4), _mm_unpackhi_epi16(bumps, lights));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(list.place + at), _mm_shuffle_epi8(place, shuffle));
  return at + __builtin_popcount(passed);
}

// The gradients of a triangle as lanes: lane j of a window is j + 1 gradients past the value
// left of the window; the next window is sixteen gradients further.
struct WideLanes {
  uint16_t gradient[SpanValueCount];
  __m256i steps[SpanValueCount];
  __m256i windowStep[SpanValueCount];
};

PLONK_TARGET_AVX2 WideLanes MakeWideLanes(const uint16_t gradient[SpanValueCount]) {
  const __m256i ones = _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  WideLanes lanes;
  for (int i = 0; i < SpanValueCount; i++) {
    lanes.gradient[i] = gradient[i];
    lanes.steps[i] = _mm256_mullo_epi16(Broadcast(gradient[i]), ones);
    lanes.windowStep[i] = Broadcast(uint16_t(Lanes * gradient[i]));
  }
  return lanes;
}

// The sixteen lanes of value i for the window starting at `window`: start + (window - left + 1 + j)
// gradients.
PLONK_TARGET_AVX2 inline __m256i WindowValues(const WideLanes& lanes, int i, uint16_t start, int window,
                                              int left) {
  uint16_t before = uint16_t(start + uint32_t(uint16_t(window - left)) * lanes.gradient[i]);
  return _mm256_add_epi16(Broadcast(before), lanes.steps[i]);
}

// The integer bytes of a column value (low byte) and a row value (high byte): a table address.
PLONK_TARGET_AVX2 inline __m256i TableAddress(__m256i column, __m256i row) {
  return _mm256_or_si256(_mm256_and_si256(row, Broadcast(0xFF00)), _mm256_srli_epi16(column, 8));
}

// The depth pass of one span: pixels left..right of the row whose depths are at `depthRow` and
// whose frame pixels lie `place` pixels into the frame the list is drawn to.
struct SpanTest {
  int16_t* depthRow;
  int place, left, right;
  const uint16_t* start;
  const WideLanes& lanes;
  PassedPixels& list;
  int count;
  FullWindows& full;
  int fullCount;
  int x;
  __m256i value[SpanValueCount];

  // One window of sixteen pixels from x. Only the last window of a span reaches past its right
  // end; it is moved to end at column 319 when it would leave the row, its lanes before x then
  // masked. Lanes outside the span are left as they were.
  PLONK_TARGET_AVX2 inline __attribute__((always_inline)) void Window(bool last) {
    const __m256i laneColumn = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int window = x;
    __m256i inSpan = _mm256_set1_epi16(-1);
    if (last) {
      if (x > LastWindow) {
        window = LastWindow;
        for (int i = 0; i < SpanValueCount; i++) value[i] = WindowValues(lanes, i, start[i], window, left);
      }
      __m256i column = _mm256_add_epi16(Broadcast(uint16_t(window)), laneColumn);
      inSpan = _mm256_and_si256(_mm256_cmpgt_epi16(column, Broadcast(uint16_t(x - 1))),
                                _mm256_cmpgt_epi16(Broadcast(uint16_t(right + 1)), column));
    }
    __m256i* depthWindow = reinterpret_cast<__m256i*>(depthRow + window);
    const __m256i depth = value[SpanDepth];
    const __m256i stored = _mm256_loadu_si256(depthWindow);
    // Strict: equal depth keeps the older pixel.
    const __m256i nearer = _mm256_and_si256(_mm256_cmpgt_epi16(stored, depth), inSpan);
    if (!_mm256_testz_si256(nearer, nearer)) {
      _mm256_storeu_si256(depthWindow, _mm256_blendv_epi8(stored, depth, nearer));
      const __m256i bump = TableAddress(value[SpanBumpU], value[SpanBumpV]);
      const __m256i light = TableAddress(value[SpanEnvU], value[SpanEnvV]);
      const unsigned passed = unsigned(_mm_movemask_epi8(
          _mm_packs_epi16(_mm256_castsi256_si128(nearer), _mm256_extracti128_si256(nearer, 1))));
      if (passed == 0xFFFF) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(full.addresses[fullCount]), _mm256_unpacklo_epi16(bump, light));
        _mm256_store_si256(reinterpret_cast<__m256i*>(full.addresses[fullCount] + 8),
                           _mm256_unpackhi_epi16(bump, light));
        full.place[fullCount++] = place + window;
      } else {
        const __m256i places = _mm256_add_epi16(Broadcast(uint16_t(place + window)), laneColumn);
        count = Append(list, count, passed & 0xFF, _mm256_castsi256_si128(bump), _mm256_castsi256_si128(light),
                       _mm256_castsi256_si128(places));
        count = Append(list, count, passed >> 8, _mm256_extracti128_si256(bump, 1),
                       _mm256_extracti128_si256(light, 1), _mm256_extracti128_si256(places, 1));
      }
    }
    if (!last) {
      for (int i = 0; i < SpanValueCount; i++) value[i] = _mm256_add_epi16(value[i], lanes.windowStep[i]);
      x += Lanes;
    }
  }
};

constexpr int MostWindows = ScreenWidth / Lanes;  // a span of the whole row

PLONK_TARGET_AVX2 inline __attribute__((always_inline)) void TestSpan(int16_t* depthRow, int place, int left,
                                                                     int right, const uint16_t start[SpanValueCount],
                                                                     const WideLanes& lanes, PassedPixels& list,
                                                                     int& count, FullWindows& full, int& fullCount) {
  SpanTest test{depthRow, place, left, right, start, lanes, list, count, full, fullCount, left, {}};
  for (int i = 0; i < SpanValueCount; i++) test.value[i] = _mm256_add_epi16(Broadcast(start[i]), lanes.steps[i]);
  // The windows of the span, entered at the right case so that the last one runs last: one
  // computed jump per span in place of a loop whose end the processor would have to guess.
  switch (MostWindows - 1 - ((right - left) >> 4)) {
    case 0: test.Window(false); [[fallthrough]];
    case 1: test.Window(false); [[fallthrough]];
    case 2: test.Window(false); [[fallthrough]];
    case 3: test.Window(false); [[fallthrough]];
    case 4: test.Window(false); [[fallthrough]];
    case 5: test.Window(false); [[fallthrough]];
    case 6: test.Window(false); [[fallthrough]];
    case 7: test.Window(false); [[fallthrough]];
    case 8: test.Window(false); [[fallthrough]];
    case 9: test.Window(false); [[fallthrough]];
    case 10: test.Window(false); [[fallthrough]];
    case 11: test.Window(false); [[fallthrough]];
    case 12: test.Window(false); [[fallthrough]];
    case 13: test.Window(false); [[fallthrough]];
    case 14: test.Window(false); [[fallthrough]];
    case 15: test.Window(false); [[fallthrough]];
    case 16: test.Window(false); [[fallthrough]];
    case 17: test.Window(false); [[fallthrough]];
    case 18: test.Window(false); [[fallthrough]];
    default: test.Window(true);
  }
  count = test.count;
  fullCount = test.fullCount;
}

// The depth pass of one span when the texels are deferred: a pixel that passes keeps its two
// table addresses at its own place in DeferredBump and DeferredLight, over those of any farther
// face drawn there before. Lanes outside `inSpan` are left as they were.
PLONK_TARGET_AVX2 inline __attribute__((always_inline)) void DeferredWindow(int rowOffset, int window,
                                                                           const __m256i value[SpanValueCount],
                                                                           __m256i inSpan) {
  __m256i* depthWindow = reinterpret_cast<__m256i*>(DepthBuffer + rowOffset + window);
  const __m256i depth = value[SpanDepth];
  const __m256i stored = _mm256_loadu_si256(depthWindow);
  // Strict: equal depth keeps the older pixel.
  const __m256i nearer = _mm256_and_si256(_mm256_cmpgt_epi16(stored, depth), inSpan);
  if (!_mm256_testz_si256(nearer, nearer)) {
    _mm256_storeu_si256(depthWindow, _mm256_blendv_epi8(stored, depth, nearer));
    __m256i* bumpWindow = reinterpret_cast<__m256i*>(DeferredBump + rowOffset + window);
    __m256i* lightWindow = reinterpret_cast<__m256i*>(DeferredLight + rowOffset + window);
    _mm256_storeu_si256(bumpWindow, _mm256_blendv_epi8(_mm256_loadu_si256(bumpWindow),
                                                       TableAddress(value[SpanBumpU], value[SpanBumpV]), nearer));
    _mm256_storeu_si256(lightWindow, _mm256_blendv_epi8(_mm256_loadu_si256(lightWindow),
                                                        TableAddress(value[SpanEnvU], value[SpanEnvV]), nearer));
  }
}

// The windows of one span, each masked at the span's right end. A window that would leave the
// row is moved to end at column 319, its lanes before x masked.
PLONK_TARGET_AVX2 inline __attribute__((always_inline)) void TestDeferredSpan(int rowOffset, int left, int right,
                                                                             const uint16_t start[SpanValueCount],
                                                                             const WideLanes& lanes) {
  const __m256i laneColumn = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i past = Broadcast(uint16_t(right + 1));
  const __m256i columnStep = Broadcast(Lanes);
  __m256i value[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) value[i] = _mm256_add_epi16(Broadcast(start[i]), lanes.steps[i]);
  __m256i column = _mm256_add_epi16(Broadcast(uint16_t(left)), laneColumn);
  int x = left;
  while (x <= right) {
    if (x > LastWindow) {
      for (int i = 0; i < SpanValueCount; i++) value[i] = WindowValues(lanes, i, start[i], LastWindow, left);
      column = _mm256_add_epi16(Broadcast(uint16_t(LastWindow)), laneColumn);
      DeferredWindow(rowOffset, LastWindow, value,
                     _mm256_and_si256(_mm256_cmpgt_epi16(column, Broadcast(uint16_t(x - 1))),
                                      _mm256_cmpgt_epi16(past, column)));
      return;
    }
    DeferredWindow(rowOffset, x, value, _mm256_cmpgt_epi16(past, column));
    for (int i = 0; i < SpanValueCount; i++) value[i] = _mm256_add_epi16(value[i], lanes.windowStep[i]);
    column = _mm256_add_epi16(column, columnStep);
    x += Lanes;
  }
}

// One texel from the two table addresses kept at pixel k: both bump offsets with one load, each
// added to its own byte of the light-map address.
inline __attribute__((always_inline)) void DrawDeferredTexel(int k, uint8_t* frame, const uint8_t* lightMap,
                                                             const uint16_t* bumpOffsets) {
  uint32_t light = DeferredLight[k];
  const uint32_t offsets = bumpOffsets[DeferredBump[k]];
  asm("addb %b[o], %b[l]\n\taddb %h[o], %h[l]" : [l] "+Q"(light) : [o] "Q"(offsets) : "cc");
  frame[k] = lightMap[light];
}

}  // namespace

PLONK_TARGET_AVX2 void DrawSpansDeferredAvx2(TriangleEdges& edges, int rows) {
  uint16_t gradient[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) gradient[i] = uint16_t(edges.gradient8[i]);
  const WideLanes lanes = MakeWideLanes(gradient);
  for (; rows > 0; rows--, NextRow(edges)) {
    int32_t left = 0, right = 0;
    uint16_t start[SpanValueCount];
    if (RowSpan(edges, gradient, left, right, start)) TestDeferredSpan(edges.rowOffset, left, right, start, lanes);
  }
}

PLONK_TARGET_AVX2 void DrawDeferredTexelsAvx2() {
  const uint8_t* lightMap = Drawing.lightMap;
  const uint16_t* bumpOffsets = Drawing.bumpOffsetPairs;
  uint8_t* frame = Drawing.frame;
  const __m256i empty = Broadcast(uint16_t(DepthEmpty));
  for (int k = 0; k < ScreenBytes; k += Lanes) {
    const __m256i open = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(DepthBuffer + k)), empty);
    unsigned covered = ~unsigned(_mm_movemask_epi8(
        _mm_packs_epi16(_mm256_castsi256_si128(open), _mm256_extracti128_si256(open, 1)))) & 0xFFFF;
    if (covered == 0) continue;
    if (covered == 0xFFFF) {
#pragma GCC unroll 16
      for (int j = 0; j < Lanes; j++) DrawDeferredTexel(k + j, frame, lightMap, bumpOffsets);
    } else {
      do {
        DrawDeferredTexel(k + __builtin_ctz(covered), frame, lightMap, bumpOffsets);
        covered &= covered - 1;
      } while (covered != 0);
    }
  }
}

PLONK_TARGET_AVX2 void DrawSpanAvx2(int16_t* depthRow, uint8_t* frameRow, int left, int right,
                                    const SpanStart& s) {
  PassedPixels list;
  FullWindows full;
  int count = 0, fullCount = 0;
  TestSpan(depthRow, 0, left, right, s.value, MakeWideLanes(s.gradient), list, count, full, fullCount);
  DrawPassed(list, count, frameRow);
  DrawFull(full, fullCount, frameRow);
}

PLONK_TARGET_AVX2 void DrawSpansAvx2(TriangleEdges& edges, int rows) {
  uint16_t gradient[SpanValueCount];
  for (int i = 0; i < SpanValueCount; i++) gradient[i] = uint16_t(edges.gradient8[i]);
  const WideLanes lanes = MakeWideLanes(gradient);
  PassedPixels list;
  FullWindows full;
  int count = 0, fullCount = 0;
  for (; rows > 0; rows--, NextRow(edges)) {
    int32_t left = 0, right = 0;
    uint16_t start[SpanValueCount];
    if (!RowSpan(edges, gradient, left, right, start)) continue;
    if (count > ListRoom - Lanes - ScreenWidth) {
      DrawPassed(list, count, Drawing.frame);
      count = 0;
    }
    if (fullCount > FullRoom - ScreenWidth / Lanes) {
      DrawFull(full, fullCount, Drawing.frame);
      fullCount = 0;
    }
    TestSpan(DepthBuffer + edges.rowOffset, edges.rowOffset, left, right, start, lanes, list, count, full,
             fullCount);
  }
  DrawPassed(list, count, Drawing.frame);
  DrawFull(full, fullCount, Drawing.frame);
}

#endif
