// The lookup tables (angle in the low byte, radius in the high byte) and the two renderers,
// with their scroll offsets the other way round from each other and the mirrored fold.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "test_support.h"

TEST(LookupTables, EntriesAtKnownPixels) {
  ResetIntroState();
  BuildLookupTables();
  struct {
    int px, py;
    uint8_t u, ringV, tunnelV;
  } cases[] = {
      {160, 100, 0, 0, 0},        // r = 0: the tunnel's 128 * sin(inf) is undefined, v = 0
      {160, 99, 128, 4, 214},     // straight above; 128 * sin(62.5) = -41.7
      {161, 100, 64, 4, 214},     // to the right
      {159, 100, 192, 4, 214},    // to the left: -64
      {160, 101, 0, 4, 214},      // straight below
      {192, 100, 64, 108, 119},   // r = 32: 128 * sin(1); 128 * sin(1.953)
      {160, 68, 128, 108, 119},
      {170, 100, 64, 39, 252},    // -4.2 wraps to 252
      {0, 0, 169, 208, 42},       // the corners
      {319, 199, 41, 203, 42},
  };
  for (const auto& c : cases) {
    int k = c.py * 320 + c.px;
    EXPECT_EQ(RingTable[k] & 0xFF, c.u) << c.px << "," << c.py;
    EXPECT_EQ(RingTable[k] >> 8, c.ringV) << c.px << "," << c.py;
    EXPECT_EQ(TunnelTable[k] & 0xFF, c.u) << c.px << "," << c.py;
    EXPECT_EQ(TunnelTable[k] >> 8, c.tunnelV) << c.px << "," << c.py;
  }
  for (int k = 0; k < 64000; k++) ASSERT_EQ(RingTable[k] & 0xFF, TunnelTable[k] & 0xFF) << k;
}

TEST(LookupRender, ScrollOffsetsAndTheMirroredFold) {
  ResetIntroState();
  static uint16_t table[64000];
  static uint8_t texture[256 * 256];
  Effects.currentLookupTable = table;
  Effects.currentTexture = texture;
  struct {
    const char* name;
    bool mirrored;
    uint8_t u, v, scrollU, scrollV;
    int row, column;
  } cases[] = {
      {"plain", false, 10, 20, 0, 0, 20, 10},
      {"plain: Effects.scrollU turns, Effects.scrollV flows", false, 10, 20, 3, 5, 25, 13},
      {"plain wraps", false, 250, 255, 10, 2, 1, 4},
      {"mirrored: Effects.scrollV turns, Effects.scrollU flows", true, 10, 20, 3, 5, 23, 15},
      {"mirrored 128 stays", true, 7, 128, 0, 0, 128, 7},
      {"mirrored 129 folds to 127", true, 7, 129, 0, 0, 127, 7},
      {"mirrored 255 folds to 1", true, 7, 250, 5, 0, 1, 7},
      {"mirrored wraps to row 0", true, 7, 250, 6, 0, 0, 7},
  };
  ForEachCpuPath([&](const char* path) {
    for (const auto& c : cases) {
      for (uint16_t& entry : table) entry = uint16_t(c.u | c.v << 8);
      std::memset(texture, 0, sizeof texture);
      texture[c.row * 256 + c.column] = 201;
      Effects.scrollU = c.scrollU;
      Effects.scrollV = c.scrollV;
      if (c.mirrored) {
        RenderLookupMirrored();
      } else {
        RenderLookup();
      }
      const uint8_t expected = c.mirrored ? 100 : 201;  // the mirrored renderer halves the texel
      for (int k = 0; k < 64000; k++)
        ASSERT_EQ(FrameBuffer[k], expected) << path << " " << c.name << ", pixel " << k;
    }
  });
}

// The renderers work on several entries at once; each pixel must still follow the one-pixel
// rule, for every lane and scroll offset, on the real tables.
TEST(LookupRender, EveryPixelFollowsThePlainRule) {
  ResetIntroState();
  GenerateHeightMap();
  FillTexture();
  WarmUpFire();
  BuildLookupTables();
  ForEachCpuPath([](const char* path) {
    for (const uint16_t* table : {TunnelTable, RingTable}) {
      Effects.currentLookupTable = table;
      for (int scroll = 0; scroll < 256; scroll += 37) {
        Effects.scrollU = uint8_t(scroll);
        Effects.scrollV = uint8_t(255 - 3 * scroll);
        Effects.currentTexture = Texture;
        RenderLookup();
        for (int k = 0; k < 64000; k++) {
          int column = ((table[k] & 0xFF) + Effects.scrollU) & 0xFF, row = ((table[k] >> 8) + Effects.scrollV) & 0xFF;
          ASSERT_EQ(FrameBuffer[k], Texture[row * 256 + column]) << path << " plain, pixel " << k;
        }
        Effects.currentTexture = FireBuffer;
        RenderLookupMirrored();
        for (int k = 0; k < 64000; k++) {
          int column = ((table[k] & 0xFF) + Effects.scrollV) & 0xFF, row = ((table[k] >> 8) + Effects.scrollU) & 0xFF;
          if (row >= 128) row = 256 - row;
          ASSERT_EQ(FrameBuffer[k], FireBuffer[row * 256 + column] >> 1) << path << " mirrored, pixel " << k;
        }
      }
    }
  });
}
