// The grid warps: the value conversion of the four fills, ExpandWarpGrid's interpolation
// between coarse points and RenderWarp's sampling with the scroll offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "test_support.h"

namespace {

WarpPoint& Point(int column, int row) { return WarpGrid[row * WarpGridColumns + column]; }

// Sets every coarse point to the same 8.8 values.
void FillCoarse(uint16_t u8, uint16_t v8) {
  for (int row = 0; row <= 200; row += 8)
    for (int column = 0; column <= 320; column += 8) Point(column, row) = {u8, v8};
}

// The four formulas evaluated plainly at one coarse point, for comparing with the fills
// (which share work between mirrored columns).
WarpPoint Formula(void (*fill)(), double p, double q, double x, double y) {
  const double pi = 3.14159265358979323846;
  auto to8 = [](double w) {
    double n = std::nearbyint(w);
    return uint16_t(n >= -32768.0 && n <= 32767.0 ? uint16_t(int16_t(n)) << 8 : 0);
  };
  double r = std::sqrt(x * x + y * y);
  if (fill == WarpPolar) {
    double a = std::atan2(x, y);
    return {to8(128.0 * a / pi), to8(r + 128.0 * std::sin(p * a))};
  }
  if (fill == WarpWaves) return {to8(128.0 * (std::sin(q * x / 32.0) + std::cos(y / (64.0 * p)))), to8(r)};
  if (fill == WarpElliptic)
    return {to8(p * std::sqrt((p * x) * (p * x) + y * y)), to8(128.0 * std::sin(p * std::atan2(x, p * y)))};
  return {to8(128.0 * std::sin(x / 128.0) * std::cos(y / 128.0)), to8(std::fabs(x + y + p))};
}

}  // namespace

TEST(Warp, FillsMatchTheFormulasAtEveryCoarsePoint) {
  ResetIntroState();
  const double inf = std::numeric_limits<double>::infinity();
  for (void (*fill)() : {WarpPolar, WarpWaves, WarpElliptic, WarpDiagonal}) {
    for (double p : {0.0, -0.0, 0.3, -0.77, 0.9213, 1.0, 5.5, -12.25, 1e-300, inf, -inf}) {
      Effects.warpParam1 = p;
      Effects.warpParam2 = 0.61 - p;
      fill();
      for (int row = 0; row <= 200; row += 8) {
        for (int column = 0; column <= 320; column += 8) {
          WarpPoint expected = Formula(fill, p, 0.61 - p, column - 160.0, row - 100.0);
          ASSERT_EQ(Point(column, row).u8, expected.u8) << "P " << p << " at " << column << "," << row;
          ASSERT_EQ(Point(column, row).v8, expected.v8) << "P " << p << " at " << column << "," << row;
        }
      }
    }
  }
}

TEST(Warp, FillsConvertRoundedValuesToWholeCoordinates) {
  ResetIntroState();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Coarse point (column, row) has the offsets x = column - 160, y = row - 100.
  struct {
    const char* name;
    void (*fill)();
    double p, q;
    int column, row;
    uint16_t u8, v8;
  } cases[] = {
      // P = 0: plain polar mapping; below the centre u = 0, right 64, left -64, above -128.
      {"polar below", WarpPolar, 0.0, 0.0, 160, 200, 0x0000, 0x6400},
      {"polar right", WarpPolar, 0.0, 0.0, 320, 104, 0x3F00, 0xA000},  // 128*atan2(160,4)/pi = 63.2
      {"polar left", WarpPolar, 0.0, 0.0, 0, 96, 0xBF00, 0xA000},  // -65.0
      {"polar above", WarpPolar, 0.0, 0.0, 160, 0, 0x8000, 0x6400},
      // P = 0 leaves y / 0 inside the cosine: undefined, so u = -32768, stored as 0.
      {"waves P=0", WarpWaves, 0.0, 1.0, 8, 8, 0x0000, 0xB200},  // r = sqrt(152^2 + 92^2) = 177.7
      {"waves", WarpWaves, 1.0, 0.0, 160, 128, 0x7400, 0x1C00},  // 128 * cos(28 / 64) = 115.9
      {"elliptic P=0", WarpElliptic, 0.0, 0.0, 40, 16, 0x0000, 0x0000},
      {"elliptic P=1", WarpElliptic, 1.0, 0.0, 160, 200, 0x6400, 0x0000},
      {"diagonal static u", WarpDiagonal, 0.0, 0.0, 320, 200, 0x5600, 0x0400},  // 86.2, 260
      {"diagonal v beyond 255 wraps", WarpDiagonal, 40.0, 0.0, 320, 200, 0x5600, 0x2C00},
      {"diagonal tie to even", WarpDiagonal, 0.5, 0.0, 160, 128, 0x0000, 0x1C00},  // 28.5
      {"diagonal out of range", WarpDiagonal, 1e6, 0.0, 160, 104, 0x0000, 0x0000},
      {"diagonal undefined", WarpDiagonal, nan, 0.0, 160, 104, 0x0000, 0x0000},
  };
  for (const auto& c : cases) {
    Effects.warpParam1 = c.p;
    Effects.warpParam2 = c.q;
    c.fill();
    EXPECT_EQ(Point(c.column, c.row).u8, c.u8) << c.name;
    EXPECT_EQ(Point(c.column, c.row).v8, c.v8) << c.name;
  }
}

TEST(Warp, ExpandStepsTheShorterWayAndFloorsTheStep) {
  ResetIntroState();
  struct {
    const char* name;
    uint16_t from, to;
    uint16_t between[7];
  } cases[] = {
      {"5.0 to 13.5", 0x0500, 0x0D80, {0x0610, 0x0720, 0x0830, 0x0940, 0x0A50, 0x0B60, 0x0C70}},
      {"128.0 reads -128.0", 0x0000, 0x8000, {0xF000, 0xE000, 0xD000, 0xC000, 0xB000, 0xA000, 0x9000}},
      {"0 to -7/256", 0x0000, 0xFFF9, {0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC, 0xFFFB, 0xFFFA, 0xFFF9}},
      {"250.0 to 2.0 through 0", 0xFA00, 0x0200, {0xFB00, 0xFC00, 0xFD00, 0xFE00, 0xFF00, 0x0000, 0x0100}},
  };
  for (const auto& c : cases) {
    // Down the coarse column 16 (u) and along the coarse row 40 (v); everything else equal.
    FillCoarse(c.from, c.from);
    Point(16, 48).u8 = c.to;
    Point(40, 40).v8 = c.to;
    ExpandWarpGrid();
    for (int k = 1; k < 8; k++) {
      EXPECT_EQ(Point(16, 40 + k).u8, c.between[k - 1]) << c.name << ", row point " << k;
      EXPECT_EQ(Point(32 + k, 40).v8, c.between[k - 1]) << c.name << ", column point " << k;
    }
    EXPECT_EQ(Point(16, 48).u8, c.to) << c.name << ": coarse points stay";
    // Rows are expanded after the columns: row 44 between columns 16 and 24 starts from the
    // interpolated column value.
    EXPECT_EQ(Point(20, 44).u8, uint16_t(c.between[3] + 4 * int16_t(int16_t(c.from - c.between[3]) >> 3)))
        << c.name;
  }
}

// RenderWarp expands and samples block by block; the grid and every pixel must come out as
// ExpandWarpGrid followed by the plain per-pixel sampling.
TEST(Warp, RenderMatchesExpandThenPlainSampling) {
  ResetIntroState();
  GenerateHeightMap();
  FillTexture();
  static WarpPoint expanded[321 * 201];
  ForEachCpuPath([](const char* path) {
    for (void (*fill)() : {WarpPolar, WarpWaves, WarpElliptic, WarpDiagonal}) {
      for (int scroll = 0; scroll < 256; scroll += 51) {
        Effects.warpParam1 = 0.9213 + scroll / 100.0;
        Effects.warpParam2 = -0.4;
        Effects.scrollU = uint8_t(scroll);
        Effects.scrollV = uint8_t(200 - 7 * scroll);
        fill();
        ExpandWarpGrid();
        std::memcpy(expanded, WarpGrid, sizeof expanded);
        fill();
        RenderWarp();
        ASSERT_EQ(std::memcmp(expanded, WarpGrid, sizeof expanded), 0) << path << " grid, scroll " << scroll;
        for (int row = 0; row < 200; row++) {
          for (int column = 0; column < 320; column++) {
            const WarpPoint& point = expanded[row * 321 + column];
            int u = ((point.u8 >> 8) + Effects.scrollU) & 0xFF, v = ((point.v8 >> 8) + Effects.scrollV) & 0xFF;
            ASSERT_EQ(FrameBuffer[row * 320 + column], Texture[u * 256 + v]) << path << " " << column << "," << row;
          }
        }
      }
    }
  });
}

TEST(Warp, RenderSamplesRowFromUAndColumnFromVWithTheScroll) {
  ResetIntroState();
  static uint8_t texture[256 * 256];
  Effects.currentTexture = texture;
  struct {
    uint16_t u8, v8;
    uint8_t scrollU, scrollV;
    int row, column;
  } cases[] = {
      {0x0300, 0x0700, 0, 0, 3, 7},
      {0x0AFF, 0x07C0, 250, 1, 4, 8},  // fractions never address; bytes wrap
      {0xFF00, 0x0000, 1, 255, 0, 255},
  };
  ForEachCpuPath([&](const char* path) {
    for (const auto& c : cases) {
      std::memset(texture, 0, sizeof texture);
      texture[c.row * 256 + c.column] = 200;
      FillCoarse(c.u8, c.v8);
      Effects.scrollU = c.scrollU;
      Effects.scrollV = c.scrollV;
      RenderWarp();
      for (int k = 0; k < 64000; k++) ASSERT_EQ(FrameBuffer[k], 200) << path << " pixel " << k;
    }
  });
}
