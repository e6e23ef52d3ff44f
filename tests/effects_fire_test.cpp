// The fire: seeds of 128..255 in row 129, one in-place spreading pass whose offsets run
// straight through the buffer, and the warm-up's share of the random sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "test_support.h"

TEST(Fire, OneSeedAndSpreadFromAClearedBuffer) {
  ResetIntroState();
  std::memset(FireBuffer, 0, 256 * 140);
  Effects.randomState = 0x2468;
  SeedFire();
  int s[256];
  for (int c = 0; c < 256; c++) {
    s[c] = FireBuffer[129 * 256 + c];
    ASSERT_GE(s[c], 128) << "seed " << c;
  }
  SpreadFire();
  auto F = [](int row, int column) { return int(FireBuffer[row * 256 + column]); };
  // Column 255 takes its right-hand sources from the next rows down, since the offsets run
  // straight through the buffer: in row 127 its lower-right source is s(0) in the seed row.
  for (int row = 0; row < 128; row++)
    for (int c = 0; c < 256; c++) {
      if (row == 127 && c == 255) continue;
      ASSERT_EQ(F(row, c), 0) << row << "," << c;
    }
  EXPECT_EQ(F(127, 255), s[0] / 4);
  for (int c = 0; c < 255; c++) {
    EXPECT_EQ(F(128, c), (s[c] + s[c + 1]) / 4) << "row 128, column " << c;
    EXPECT_EQ(F(129, c), (s[c] + s[c + 1]) / 4) << "seed row, column " << c;
  }
  // In row 128 the right-hand neighbour of column 255 is s(0) and its lower right (row 130) is
  // cold; in the seed row both are cold.
  EXPECT_EQ(F(128, 255), (s[255] + s[0]) / 4);
  EXPECT_EQ(F(129, 255), s[255] / 4);
  for (int row = 130; row < 140; row++)
    for (int c = 0; c < 256; c++) ASSERT_EQ(F(row, c), 0) << row << "," << c;
}

TEST(Fire, WarmUpDrawsTheRandomSequenceAfterTheMaps) {
  ResetIntroState();
  GenerateHeightMap();
  BuildSurfaceTables();
  const uint16_t afterMaps = Effects.randomState;
  for (int i = 0; i < 65536; i++) NextRandom();
  const uint16_t expected = Effects.randomState;
  Effects.randomState = afterMaps;
  WarmUpFire();
  EXPECT_EQ(Effects.randomState, expected);
  // It starts by clearing the buffer: whatever it held before makes no difference.
  std::vector<uint8_t> warm(FireBuffer, FireBuffer + 256 * 140);
  std::memset(FireBuffer, 0xAB, 256 * 140);
  Effects.randomState = afterMaps;
  WarmUpFire();
  EXPECT_EQ(std::memcmp(FireBuffer, warm.data(), warm.size()), 0);
  // Rows 130..139 only ever average zeros; the seed row holds the last seeds, averaged once.
  for (int i = 130 * 256; i < 140 * 256; i++) ASSERT_EQ(FireBuffer[i], 0) << i;
  for (int c = 0; c < 256; c++) EXPECT_LE(FireBuffer[129 * 256 + c], 127) << c;
  EXPECT_GT(FireBuffer[128 * 256 + 17], 0);
}
