// The per-pixel lookup effects: the RingTable and TunnelTable built once at start-up, and the
// two renderers that sample Effects.currentTexture through Effects.currentLookupTable with the scroll offsets.
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "effects/lanes.h"
#include "effects/sample_row.h"
#include "platform/cpu.h"
#include "platform/numbers.h"
#include "platform/platform.h"

#if PLONK_AVX2_PATHS
#include <immintrin.h>
#endif

constexpr double Pi = std::numbers::pi;

// Low byte of the rounded value: out of range or undefined values (the tunnel's centre) give 0.
static uint8_t ToByte(double value) { return uint8_t(RoundToInt16(value)); }

// Entries: low byte u (angle, texture column), high byte v (radius, texture row).
static uint16_t Entry(uint8_t u, uint8_t v) { return uint16_t(u | (v << 8)); }

// The radius parts depend on x * x + y * y only, the same for (+-x, +-y): they are worked out
// once per (|x|, |y|), for rows y and -y together. The angle of -x is the negated angle of x
// (atan2 is odd in its first argument, bit for bit, and the rounding is symmetric), so each
// row works out the angles of x >= 0 only.
void BuildLookupTables() {
  constexpr int HalfWidth = ScreenWidth / 2, HalfHeight = ScreenHeight / 2;
  for (int ay = 0; ay <= HalfHeight; ay++) {
    uint8_t ring[HalfWidth + 1], tunnel[HalfWidth + 1];
    for (int ax = 0; ax <= HalfWidth; ax++) {
      double r = std::sqrt(double(ax * ax + ay * ay));
      ring[ax] = ToByte(128.0 * std::sin(r / 32.0));
      tunnel[ax] = ToByte(128.0 * std::sin((2000.0 / r) / 32.0));
    }
    for (int y : {-ay, ay}) {
      if (y >= HalfHeight) continue;  // row +100 lies below the screen
      int16_t angle[HalfWidth + 1];
      for (int ax = 0; ax <= HalfWidth; ax++) angle[ax] = RoundToInt16(128.0 * std::atan2(double(ax), double(y)) / Pi);
      int k = (y + HalfHeight) * ScreenWidth;
      for (int x = -HalfWidth; x < HalfWidth; x++, k++) {
        const int ax = x < 0 ? -x : x;
        uint8_t u = uint8_t(x < 0 ? -angle[ax] : angle[ax]);
        RingTable[k] = Entry(u, ring[ax]);
        TunnelTable[k] = Entry(u, tunnel[ax]);
      }
      if (ay == 0) break;  // row 0 is its own mirror
    }
  }
}

constexpr int Lanes = 8;  // entries per step

static void RenderLookupPortable() {
  const uint16_t* table = Effects.currentLookupTable;
  const uint8_t* texture = Effects.currentTexture;
  uint8_t* frame = FrameBuffer;
  // Added byte by byte to the entries, the scroll offsets give row * 256 + column directly.
  const ByteLanes offsets = std::bit_cast<ByteLanes>(WordLanes{} + uint16_t(Effects.scrollU | Effects.scrollV << 8));
  for (int k = 0; k < ScreenBytes; k += Lanes) {
    ByteLanes entries;
    std::memcpy(&entries, table + k, sizeof entries);
    const WordLanes index = std::bit_cast<WordLanes>(entries + offsets);
    for (int i = 0; i < Lanes; i++) frame[k + i] = texture[index[i]];
  }
}

static void RenderLookupMirroredPortable() {
  const uint16_t* table = Effects.currentLookupTable;
  const uint8_t* texture = Effects.currentTexture;
  uint8_t* frame = FrameBuffer;
  // On purpose the other way round from RenderLookup: Effects.scrollV turns, Effects.scrollU flows.
  const uint16_t scrollColumn = Effects.scrollV, scrollRow = Effects.scrollU;
  for (int k = 0; k < ScreenBytes; k += Lanes) {
    WordLanes entries;
    std::memcpy(&entries, table + k, sizeof entries);
    const WordLanes column = (entries + scrollColumn) & 0xFF;
    const WordLanes row = ((entries >> 8) + scrollRow) & 0xFF;
    // Rows 128..255 fold onto 128..1, min(row, 256 - row), so only rows 0..128 are read. The
    // words are compared as signed, which 0..255 fit, since SSE2 has only signed compares.
    const WordLanes mirror = (TextureSize - row) & 0xFF;
    const WordLanes folded =
        std::bit_cast<SignedWordLanes>(mirror) < std::bit_cast<SignedWordLanes>(row) ? mirror : row;
    const WordLanes index = (folded << 8) | column;
    for (int i = 0; i < Lanes; i++) frame[k + i] = uint8_t(texture[index[i]] >> 1);
  }
}

#if PLONK_AVX2_PATHS

PLONK_TARGET_AVX2 static void RenderLookupAvx2() {
  const uint16_t* table = Effects.currentLookupTable;
  const uint8_t* texture = Effects.currentTexture;
  uint8_t* frame = FrameBuffer;
  // Added byte by byte to the entries, the scroll offsets give row * 256 + column directly.
  const __m256i offsets = _mm256_set1_epi16(int16_t(uint16_t(Effects.scrollU | Effects.scrollV << 8)));
  alignas(32) uint16_t index[ScreenWidth];
  for (int row = 0; row < ScreenBytes; row += ScreenWidth) {
    for (int k = 0; k < ScreenWidth; k += 16) {
      __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + row + k));
      _mm256_store_si256(reinterpret_cast<__m256i*>(index + k), _mm256_add_epi8(entries, offsets));
    }
    SampleRow(texture, index, frame + row, false);
  }
}

PLONK_TARGET_AVX2 static void RenderLookupMirroredAvx2() {
  const uint16_t* table = Effects.currentLookupTable;
  const uint8_t* texture = Effects.currentTexture;
  uint8_t* frame = FrameBuffer;
  // As the portable version: Effects.scrollV turns, Effects.scrollU flows, rows 128..255 fold onto 128..1 (the
  // row byte r becomes min(r, 256 - r), the high byte of 0 - (r << 8) being 256 - r).
  const __m256i offsets = _mm256_set1_epi16(int16_t(uint16_t(Effects.scrollV | Effects.scrollU << 8)));
  const __m256i rowByte = _mm256_set1_epi16(int16_t(0xFF00)), columnByte = _mm256_set1_epi16(0xFF);
  alignas(32) uint16_t index[ScreenWidth];
  for (int row = 0; row < ScreenBytes; row += ScreenWidth) {
    for (int k = 0; k < ScreenWidth; k += 16) {
      __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + row + k));
      __m256i moved = _mm256_add_epi8(entries, offsets);
      __m256i textureRow = _mm256_and_si256(moved, rowByte);
      __m256i mirror = _mm256_and_si256(_mm256_sub_epi16(_mm256_setzero_si256(), textureRow), rowByte);
      _mm256_store_si256(reinterpret_cast<__m256i*>(index + k),
                         _mm256_or_si256(_mm256_min_epu16(textureRow, mirror), _mm256_and_si256(moved, columnByte)));
    }
    SampleRow(texture, index, frame + row, true);
  }
}

#endif

void RenderLookup() {
#if PLONK_AVX2_PATHS
  if (CpuAvx2) return RenderLookupAvx2();
#endif
  RenderLookupPortable();
}

void RenderLookupMirrored() {
#if PLONK_AVX2_PATHS
  if (CpuAvx2) return RenderLookupMirroredAvx2();
#endif
  RenderLookupMirroredPortable();
}
