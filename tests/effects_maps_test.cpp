// The random sequence, the height map (frame, square pass, span factors, draws consumed) and the
// maps derived from it: Texture, BumpNoise, the two bump offset tables and the LightMap.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "test_support.h"

namespace {

// The low byte of the n-th draw from `state` (n = 1 is the next one), as a signed number.
int8_t DrawAhead(uint16_t state, int n) {
  uint16_t saved = Effects.randomState;
  Effects.randomState = state;
  uint16_t value = 0;
  for (int i = 0; i < n; i++) value = NextRandom();
  Effects.randomState = saved;
  return int8_t(value & 0xFF);
}

// How many draws lead from `from` to `to` (the sequence is one cycle through 40,382 states).
int DrawsBetween(uint16_t from, uint16_t to) {
  uint16_t saved = Effects.randomState;
  Effects.randomState = from;
  int n = 0;
  while (Effects.randomState != to && n <= 65536) {
    NextRandom();
    n++;
  }
  Effects.randomState = saved;
  return n;
}

uint8_t& H(int x, int y) { return HeightMap[y * 256 + x]; }

class HeightMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroState();
    std::memset(HeightMap, 0, 65536);
  }
};

}  // namespace

TEST(Random, StartsAt90AndReturnsToZeroAfter40382Steps) {
  ResetIntroState();
  // 0 rotated is 0, ^ 0x7413, + 0x2847; then the same from 0x9C5A, and so on.
  for (int expected : {0x9C5A, 0xE972, 0xBA08, 0x8DAE}) EXPECT_EQ(NextRandom(), expected);
  Effects.randomState = 0;
  int steps = 0;
  do {
    NextRandom();
    steps++;
  } while (Effects.randomState != 0 && steps < 70000);
  EXPECT_EQ(steps, 40382);
}

TEST_F(HeightMapTest, FrameAfterTheEdgePassesThenTheSquarePass) {
  // Steps 1..6 by hand, then the square pass; the whole must equal GenerateHeightMap.
  uint8_t corner = uint8_t(NextRandom());
  EXPECT_EQ(corner, 90);
  H(0, 0) = H(255, 0) = H(0, 255) = H(255, 255) = corner;
  uint16_t before = Effects.randomState;
  SubdivideRow(0, 255);
  EXPECT_EQ(DrawsBetween(before, Effects.randomState), 254);
  for (int x = 0; x < 255; x++) H(x, 255) = H(x, 0);
  SubdivideColumn(0, 255);
  for (int y = 0; y < 255; y++) H(255, y) = H(0, y);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(H(i, 255), H(i, 0)) << "column " << i;
    ASSERT_EQ(H(255, i), H(0, i)) << "row " << i;
  }
  // The square pass computes a set frame cell again only where it is the centre of a
  // rectangle one cell high or wide, and such a centre can lie on row 0 or column 0 only.
  std::vector<uint8_t> frame(HeightMap, HeightMap + 65536);
  SubdivideSquare(0, 0, 255, 255);
  int centresOnTheFrame = 0;
  for (int i = 0; i < 256; i++) {
    for (int cell : {255 * 256 + i, i * 256 + 255}) {
      if (frame[cell] != 0) {
        ASSERT_EQ(HeightMap[cell], frame[cell]) << "frame cell " << cell;
      }
    }
    for (int cell : {i, i * 256}) centresOnTheFrame += frame[cell] != 0 && HeightMap[cell] != frame[cell];
  }
  EXPECT_GT(centresOnTheFrame, 0);
  std::vector<uint8_t> byHand(HeightMap, HeightMap + 65536);
  uint16_t endState = Effects.randomState;
  ResetIntroState();
  GenerateHeightMap();
  EXPECT_EQ(std::memcmp(HeightMap, byHand.data(), 65536), 0);
  EXPECT_EQ(Effects.randomState, endState);
  for (int x : {0, 255})
    for (int y : {0, 255}) EXPECT_EQ(H(x, y), 90);
}

TEST_F(HeightMapTest, RowFactorsMinusOneAt127AndMinus128At191) {
  for (uint16_t seed : std::initializer_list<uint16_t>{0x0000, 0x0001, 0x1234, 0x8000, 0xBEEF}) {
    std::memset(HeightMap, 0, 256);
    H(0, 0) = 100;
    H(255, 0) = 201;
    Effects.randomState = seed;
    SubdivideRow(0, 255);
    // First draw: cell 127, base 150, factor -1. Draw 128: cell 191 (after the 126 of 0..127),
    // base (H127 + 201) / 2, factor -128, so the displacement is minus the draw.
    int first = DrawAhead(seed, 1);
    EXPECT_EQ(H(127, 0), uint8_t(150 + ((first * -1) >> 7))) << "seed " << seed;
    EXPECT_EQ(H(191, 0), uint8_t((H(127, 0) + 201) / 2 - DrawAhead(seed, 128))) << "seed " << seed;
  }
}

TEST_F(HeightMapTest, DisplacementWrapsInsteadOfClamping) {
  // Find a draw whose displacement over a span of 127 is +10: 250 + 10 is stored as 4.
  uint16_t seed = 0;
  while (((DrawAhead(seed, 1) * 127) >> 7) != 10) seed++;
  H(0, 0) = H(127, 0) = 250;
  Effects.randomState = seed;
  SubdivideRow(0, 127);
  EXPECT_EQ(H(63, 0), 4);
}

TEST_F(HeightMapTest, SquareCentreFactorZeroAt128AndSetMidpointsConsumeNoDraw) {
  // A 128x128 rectangle whose left midpoint is already set. Draw 1 goes to the centre (factor
  // 0: the plain mean of the corners), draws 2..4 to the right, top and bottom midpoints
  // (factor -128: minus the draw). The recursion below only reads these five cells.
  const uint16_t seed = 0x4321;
  H(0, 0) = 10, H(128, 0) = 20, H(0, 128) = 31, H(128, 128) = 40;
  H(0, 64) = 77;
  Effects.randomState = seed;
  SubdivideSquare(0, 0, 128, 128);
  const uint8_t right = uint8_t(30 - DrawAhead(seed, 2));
  const uint8_t top = uint8_t(15 - DrawAhead(seed, 3));
  const uint8_t bottom = uint8_t(35 - DrawAhead(seed, 4));
  ASSERT_TRUE(right != 0 && top != 0 && bottom != 0) << "pick a seed without computed zeros";
  EXPECT_EQ(H(64, 64), 25);
  EXPECT_EQ(H(0, 64), 77);
  EXPECT_EQ(H(128, 64), right);
  EXPECT_EQ(H(64, 0), top);
  EXPECT_EQ(H(64, 128), bottom);
}

TEST_F(HeightMapTest, OneCellWideRectangleWritesItsCentreOnTheLeftEdge) {
  // x1 - x0 = 1, y1 - y0 = 2: the centre (10, 21) is the left edge cell and is written although
  // it holds 55; the left test then finds it set, the top and bottom midpoints are corners, so
  // only the right midpoint takes a second draw.
  const uint16_t seed = 0x0777;
  H(10, 20) = 40, H(11, 20) = 60, H(10, 22) = 80, H(11, 22) = 100;
  H(10, 21) = 55;
  Effects.randomState = seed;
  SubdivideSquare(10, 20, 11, 22);
  const uint8_t centre = uint8_t(70 + ((DrawAhead(seed, 1) * 1) >> 7));
  ASSERT_NE(centre, 0);
  EXPECT_EQ(H(10, 21), centre);
  EXPECT_EQ(H(11, 21), uint8_t(80 + ((DrawAhead(seed, 2) * 2) >> 7)));
  EXPECT_EQ(DrawsBetween(seed, Effects.randomState), 2);
  EXPECT_EQ(H(10, 20), 40);
  EXPECT_EQ(H(10, 22), 80);
}

TEST(SurfaceTables, DrawOrderRangesAndTheLightSpot) {
  ResetIntroState();
  GenerateHeightMap();
  FillTexture();
  const uint16_t afterHeightMap = Effects.randomState;
  BuildSurfaceTables();
  EXPECT_EQ(DrawsBetween(afterHeightMap, Effects.randomState), 65536 % 40382);
  for (int k : {0, 1, 255, 40000, 65535})
    EXPECT_EQ(BumpNoise[k], DrawAhead(afterHeightMap, k + 1) >> 4) << "noise " << k;

  for (int i = 0; i < 65536; i++) {
    ASSERT_EQ(Texture[i], HeightMap[i] >> 1) << i;
    ASSERT_TRUE(BumpNoise[i] >= -8 && BumpNoise[i] <= 7) << i;
    ASSERT_TRUE(BumpOffsetU[i] >= -15 && BumpOffsetU[i] <= 15) << i;
    ASSERT_TRUE(BumpOffsetV[i] >= -15 && BumpOffsetV[i] <= 15) << i;
    ASSERT_TRUE(LightMap[i] >= 129 && LightMap[i] <= 239) << i;
  }
  // Written forwards from the noise read backwards; entry 0 stands in entry 0 for the value
  // one past the end; the last row is never computed and stays 0.
  struct {
    int j, noise, below, left;
  } offsets[] = {{0, 0, 65280, 65535}, {1, 65535, 65279, 65534}, {65279, 257, 1, 256}};
  for (const auto& c : offsets) {
    EXPECT_EQ(BumpOffsetV[c.j], BumpNoise[c.noise] - BumpNoise[c.below]) << "entry " << c.j;
    EXPECT_EQ(BumpOffsetU[c.j], BumpNoise[c.noise] - BumpNoise[c.left]) << "entry " << c.j;
  }
  for (int j = 65280; j < 65536; j++) ASSERT_EQ(BumpOffsetU[j] | BumpOffsetV[j], 0) << j;

  // spot = round(96 / sqrt(x^2 + y^2 + 1)) with x, y counted from cell (128, 128): 96 there,
  // 1 in the corners (0.53), 67.9 one cell to the right, 11.9 eight cells to the right.
  struct {
    int column, row, spot;
  } spots[] = {{128, 128, 96}, {0, 0, 1}, {255, 255, 1}, {129, 128, 68}, {136, 128, 12}};
  for (const auto& c : spots) {
    int k = c.row * 256 + c.column;
    EXPECT_EQ(LightMap[k], (HeightMap[k] >> 4) + c.spot + 128) << c.column << "," << c.row;
  }
}
