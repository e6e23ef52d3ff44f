// The grid warps: four closed formulas filling the coarse points (every eighth column and row)
// of the WarpGrid, ExpandWarpGrid interpolating them to every pixel, and RenderWarp sampling.
#include <bit>
#include <cmath>
#include <cstring>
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

constexpr int CoarseStepShift = 3;  // coarse points every 8 pixels
constexpr int CoarseStep = 1 << CoarseStepShift;
constexpr int CoarseColumns = ScreenWidth / CoarseStep + 1;  // 41
constexpr int CoarseRows = ScreenHeight / CoarseStep + 1;    // 26
constexpr int CentreX = ScreenWidth / 2;
constexpr int CentreY = ScreenHeight / 2;
constexpr double Pi = std::numbers::pi;

// A formula value becomes an 8.8 coordinate with a zero fraction; out of range or undefined
// values give -32768, whose low byte is 0.
static uint16_t ToCoordinate8(double value) {
  return uint16_t(uint16_t(RoundToInt16(value)) << 8);
}

static WarpPoint& CoarsePoint(int column, int row) {
  return WarpGrid[row * CoarseStep * WarpGridColumns + column * CoarseStep];
}

static double OffsetX(int column) { return double(column * CoarseStep - CentreX); }
static double OffsetY(int row) { return double(row * CoarseStep - CentreY); }

// Coarse column c and its mirror 40 - c have the offsets x and -x. For x != 0 the arctangent
// and the sine are odd functions, bit for bit, so the mirror's angle and sine are the negated
// ones: a pair of points costs one arctangent and one sine, with the same results.
constexpr int CentreColumn = CentreX / CoarseStep;  // x = 0

// The angle and radius of the coarse points with x >= 0 depend on the point alone, so they are
// worked out once, before main, with the same operations the formulas give them (a point with
// x < 0 has the radius of its mirror: (-x) * (-x) is x * x). Points on one ray from the centre
// share their angle bit for bit; each distinct angle is listed once, so that the polar warp
// takes one sine per distinct angle.
constexpr int HalfColumns = CoarseColumns - CentreColumn;
struct PolarPoint {
  double angle, radius;  // atan2(x, y), sqrt(x * x + y * y)
  uint16_t distinct;     // the angle's place in the list of distinct angles
};
static const auto PolarPoints = [] {
  struct {
    PolarPoint at[CoarseRows][HalfColumns];
    double distinctAngles[CoarseRows * HalfColumns];
    int distinctCount;
  } table;
  table.distinctCount = 0;
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = CentreColumn; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      double angle = std::atan2(x, y);
      int k = 0;
      while (k < table.distinctCount && std::bit_cast<uint64_t>(table.distinctAngles[k]) != std::bit_cast<uint64_t>(angle)) k++;
      if (k == table.distinctCount) table.distinctAngles[table.distinctCount++] = angle;
      table.at[row][column - CentreColumn] = {angle, std::sqrt(x * x + y * y), uint16_t(k)};
    }
  }
  return table;
}();

void WarpPolar() {
  const double p = Effects.warpParam1;
  double ripples[CoarseRows * HalfColumns];
  for (int k = 0; k < PolarPoints.distinctCount; k++) ripples[k] = std::sin(p * PolarPoints.distinctAngles[k]);
  for (int row = 0; row < CoarseRows; row++) {
    for (int column = CentreColumn; column < CoarseColumns; column++) {
      const PolarPoint& point = PolarPoints.at[row][column - CentreColumn];
      const double a = point.angle, r = point.radius, ripple = ripples[point.distinct];
      CoarsePoint(column, row) = {ToCoordinate8(128.0 * a / Pi), ToCoordinate8(r + 128.0 * ripple)};
      if (column == CentreColumn) continue;
      // The mirror: atan2(-x, y) = -a, sin(p * -a) = -ripple.
      CoarsePoint(2 * CentreColumn - column, row) = {ToCoordinate8(128.0 * -a / Pi),
                                                     ToCoordinate8(r + 128.0 * -ripple)};
    }
  }
}

void WarpWaves() {
  const double p = Effects.warpParam1, q = Effects.warpParam2;
  // The sine depends on the column only and the cosine on the row only; each is evaluated
  // once per column or row and then summed in the formula's order.
  double across[CoarseColumns];
  double down[CoarseRows];
  for (int column = 0; column < CoarseColumns; column++)
    across[column] = std::sin(q * OffsetX(column) / 32.0);
  for (int row = 0; row < CoarseRows; row++)
    down[row] = std::cos(OffsetY(row) / (64.0 * p));  // P = 0: cos of an infinity, NaN, u = 0
  for (int row = 0; row < CoarseRows; row++) {
    for (int column = 0; column < CoarseColumns; column++) {
      int right = column < CentreColumn ? 2 * CentreColumn - column : column;
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(128.0 * (across[column] + down[row]));
      point.v8 = ToCoordinate8(PolarPoints.at[row][right - CentreColumn].radius);
    }
  }
}

void WarpElliptic() {
  const double p = Effects.warpParam1;
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = CentreColumn; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      double px = p * x;
      uint16_t u8 = ToCoordinate8(p * std::sqrt(px * px + y * y));
      double wave = std::sin(p * std::atan2(x, p * y));
      CoarsePoint(column, row) = {u8, ToCoordinate8(128.0 * wave)};
      if (column == CentreColumn) continue;
      // The mirror: (p * -x)^2 is (p * x)^2, atan2(-x, p * y) the negated angle, so its sine
      // is -wave.
      CoarsePoint(2 * CentreColumn - column, row) = {u8, ToCoordinate8(128.0 * -wave)};
    }
  }
}

void WarpDiagonal() {
  const double p = Effects.warpParam1;
  double across[CoarseColumns];
  double down[CoarseRows];
  for (int column = 0; column < CoarseColumns; column++)
    across[column] = 128.0 * std::sin(OffsetX(column) / 128.0);
  for (int row = 0; row < CoarseRows; row++) down[row] = std::cos(OffsetY(row) / 128.0);
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = 0; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(across[column] * down[row]);
      point.v8 = ToCoordinate8(std::fabs(x + y + p));
    }
  }
}

// The 7 values between two coarse values: the step is the difference read as signed (the
// shorter way round the texture), floored to an eighth; the losses stop at the next coarse value.
static uint16_t Step(uint16_t from, uint16_t to) {
  return uint16_t(int16_t(uint16_t(to - from)) >> CoarseStepShift);
}

// Fills the seven points after `first`, `stride` points apart, up to the coarse point 8 strides on.
static void Interpolate(WarpPoint* first, int stride) {
  const WarpPoint start = first[0], end = first[CoarseStep * stride];
  const uint16_t stepU = Step(start.u8, end.u8), stepV = Step(start.v8, end.v8);
  for (int k = 1; k < CoarseStep; k++) {
    first[k * stride].u8 = uint16_t(start.u8 + k * stepU);
    first[k * stride].v8 = uint16_t(start.v8 + k * stepV);
  }
}

// Step 1 of the expansion: down each coarse column, between coarse rows.
static void ExpandColumns() {
  for (int column = 0; column < WarpGridColumns; column += CoarseStep)
    for (int row = 0; row < ScreenHeight; row += CoarseStep)
      Interpolate(WarpGrid + row * WarpGridColumns + column, WarpGridColumns);
}

// A block of 8 points along a row in two halves of 4, u and v alternating as in WarpPoint.
struct Block {
  WordLanes first, second;  // points 0..3 and 4..7
};

// Step 2 for one block: the coarse point at `points` and the 7 after it up to the next coarse
// point, start + k * step for k = 0..7 in both u and v (k = 0 rewrites the coarse point as it is).
static Block ExpandBlock(WarpPoint* points) {
  const WarpPoint start = points[0], end = points[CoarseStep];
  const uint16_t stepU = Step(start.u8, end.u8), stepV = Step(start.v8, end.v8);
  const WordLanes starts = {start.u8, start.v8, start.u8, start.v8, start.u8, start.v8, start.u8, start.v8};
  const WordLanes steps = {stepU, stepV, stepU, stepV, stepU, stepV, stepU, stepV};
  const WordLanes k0 = {0, 0, 1, 1, 2, 2, 3, 3}, k4 = {4, 4, 5, 5, 6, 6, 7, 7};
  Block block = {starts + k0 * steps, starts + k4 * steps};
  std::memcpy(points, &block.first, sizeof block.first);
  std::memcpy(points + 4, &block.second, sizeof block.second);
  return block;
}

void ExpandWarpGrid() {
  ExpandColumns();
  for (int row = 0; row < ScreenHeight; row++)
    for (int column = 0; column < ScreenWidth; column += CoarseStep)
      ExpandBlock(WarpGrid + row * WarpGridColumns + column);
}

// Texture indices of four points: the scroll offsets are added to the integer bytes of u and v
// (the fraction bytes cleared first, so that a carry out of one byte lands in a cleared byte and
// goes no further); the index is then the integer byte of u (row) over that of v (column).
static LongLanes TextureIndices(WordLanes points, uint32_t offsets) {
  static_assert(std::endian::native == std::endian::little, "u is the low word of a point word");
  LongLanes moved = (std::bit_cast<LongLanes>(points) & 0xFF00FF00u) + offsets;
  return (moved & 0xFF00u) | (moved >> 24);
}

// ExpandWarpGrid, then the sampling pass, block by block: each block is sampled right after
// its step 2, from the values just computed. Step 2 reads only coarse columns, which step 1 has
// finished, so the grid and the frame come out exactly as from the two passes in turn.
static void RenderWarpPortable() {
  ExpandColumns();
  const uint8_t* texture = Effects.currentTexture;
  const uint32_t offsets = uint32_t(Effects.scrollU) << 8 | uint32_t(Effects.scrollV) << 24;
  for (int row = 0; row < ScreenHeight; row++) {
    WarpPoint* points = WarpGrid + row * WarpGridColumns;
    uint8_t* pixels = FrameBuffer + row * ScreenWidth;
    for (int column = 0; column < ScreenWidth; column += CoarseStep) {
      Block block = ExpandBlock(points + column);
      LongLanes first = TextureIndices(block.first, offsets);
      LongLanes second = TextureIndices(block.second, offsets);
      uint8_t* pixel = pixels + column;
      for (int i = 0; i < 4; i++) pixel[i] = texture[first[i]];
      for (int i = 0; i < 4; i++) pixel[4 + i] = texture[second[i]];
    }
  }
}

#if PLONK_AVX2_PATHS

constexpr int CoarseBlocks = CoarseColumns - 1;  // 40 blocks of 8 points per row

// Both steps of the expansion and the sampling in one pass over the rows. A row's coarse-column
// points are worked out from the two coarse rows around it, as step 1 would leave them, for all
// 41 columns at once; a block of 8 points (one vector) then follows from two of them as in step 2,
// and is stored to the grid and sampled. The grid and the frame are those of the portable pass.
PLONK_TARGET_AVX2 static void RenderWarpAvx2() {
  const uint8_t* texture = Effects.currentTexture;
  // A point's integer bytes, those of v (byte 3) and u (byte 1), picked into a 32-bit lane as
  // column (byte 0) and row (byte 1); the scroll offsets are then added byte by byte.
  const __m256i pickIntegers = _mm256_setr_epi8(3, 1, -1, -1, 7, 5, -1, -1, 11, 9, -1, -1, 15, 13, -1, -1,
                                                3, 1, -1, -1, 7, 5, -1, -1, 11, 9, -1, -1, 15, 13, -1, -1);
  const __m256i offsets = _mm256_set1_epi32(int(uint32_t(Effects.scrollV) | uint32_t(Effects.scrollU) << 8));
  const __m256i pointNumber = _mm256_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  constexpr int Padded = 48;  // 41 coarse columns, in whole vectors
  alignas(32) uint32_t top[Padded] = {}, down[Padded] = {}, across[Padded] = {}, blockStep[Padded] = {};
  for (int band = 0; band < ScreenHeight; band += CoarseStep) {
    const WarpPoint* upper = WarpGrid + band * WarpGridColumns;
    const WarpPoint* lower = upper + CoarseStep * WarpGridColumns;
    for (int column = 0; column < CoarseColumns; column++) {
      const WarpPoint start = upper[column * CoarseStep], end = lower[column * CoarseStep];
      top[column] = std::bit_cast<uint32_t>(start);
      down[column] = uint32_t(Step(start.u8, end.u8)) | uint32_t(Step(start.v8, end.v8)) << 16;
    }
    for (int k = 0; k < CoarseStep; k++) {
      const int row = band + k;
      const __m256i rowNumber = _mm256_set1_epi16(int16_t(k));
      __m256i columns[Padded / 8];
      for (int i = 0; i < Padded / 8; i++) {
        __m256i start = _mm256_load_si256(reinterpret_cast<const __m256i*>(top + 8 * i));
        __m256i step = _mm256_load_si256(reinterpret_cast<const __m256i*>(down + 8 * i));
        columns[i] = _mm256_add_epi16(start, _mm256_mullo_epi16(rowNumber, step));
        _mm256_store_si256(reinterpret_cast<__m256i*>(across + 8 * i), columns[i]);
      }
      // Each block's end is the next block's start: the points one place on, put together in
      // registers (a load across two fresh stores would wait for both to be written).
      const __m256i rotate = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0);
      for (int i = 0; i < CoarseBlocks / 8; i++) {
        __m256i next = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(columns[i], columns[i + 1], 0x01), rotate);
        _mm256_store_si256(reinterpret_cast<__m256i*>(blockStep + 8 * i),
                           _mm256_srai_epi16(_mm256_sub_epi16(next, columns[i]), CoarseStepShift));
      }
      WarpPoint* points = WarpGrid + row * WarpGridColumns;
      uint8_t* pixels = FrameBuffer + row * ScreenWidth;
      // The row's points, two blocks at a time, to the grid and as texture indices to a row of
      // words; then its texels.
      alignas(32) uint16_t index[ScreenWidth];
      for (int block = 0; block < CoarseBlocks; block += 2) {
        __m256i indices[2];
        for (int half = 0; half < 2; half++) {
          __m256i start = _mm256_set1_epi32(int(across[block + half]));
          __m256i step = _mm256_set1_epi32(int(blockStep[block + half]));
          __m256i block8 = _mm256_add_epi16(start, _mm256_mullo_epi16(pointNumber, step));
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(points + (block + half) * CoarseStep), block8);
          indices[half] = _mm256_add_epi8(_mm256_shuffle_epi8(block8, pickIntegers), offsets);
        }
        // The packing interleaves the halves of the two blocks; the permutation puts them in order.
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + block * CoarseStep),
                           _mm256_permute4x64_epi64(_mm256_packus_epi32(indices[0], indices[1]), 0xD8));
      }
      SampleRow(texture, index, pixels, false);
      std::memcpy(points + ScreenWidth, &across[CoarseBlocks], sizeof(WarpPoint));
    }
  }
}

#endif

void RenderWarp() {
#if PLONK_AVX2_PATHS
  if (CpuAvx2) return RenderWarpAvx2();
#endif
  RenderWarpPortable();
}
