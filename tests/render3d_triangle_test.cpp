// The triangle rasteriser: corner order, rejection, clipping that keeps every value of the
// unclipped triangle, the spans' first gradient and inclusive ends, the strict depth test and
// the wrapping texture lookups. A "probe" light map makes one interpolated value visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d.h"
#include "test_support.h"

namespace {

constexpr int16_t Empty = 0x7FFF;

struct Corner {
  int16_t x, y;
  float z;
  uint8_t envU, envV, bumpU, bumpV;
};

Vertex MakeVertex(const Corner& c) {
  Vertex v = {};
  v.screenX = c.x;
  v.screenY = c.y;
  v.z = c.z;
  v.envU = c.envU;
  v.envV = c.envV;
  v.bumpU = c.bumpU;
  v.bumpV = c.bumpV;
  return v;
}

// Which value the frame buffer shows: the light map is the identity on its column or row,
// and the bump tables either add nothing or add the bump column or row itself.
enum class Probe { EnvU, EnvV, EnvPlusBumpU, EnvPlusBumpV };

void UseProbe(Probe probe) {
  for (int k = 0; k < 65536; k++) {
    bool column = probe == Probe::EnvU || probe == Probe::EnvPlusBumpU;
    LightMap[k] = uint8_t(column ? k & 0xFF : k >> 8);
    BumpOffsetU[k] = probe == Probe::EnvPlusBumpU ? int8_t(k & 0xFF) : int8_t(0);
    BumpOffsetV[k] = probe == Probe::EnvPlusBumpV ? int8_t(k >> 8) : int8_t(0);
  }
}

void ClearScreen() {
  std::fill(DepthBuffer, DepthBuffer + ScreenBytes, Empty);
  std::memset(FrameBuffer, 0, ScreenBytes);
}

void Draw(const Corner& a, const Corner& b, const Corner& c) {
  Vertex va = MakeVertex(a), vb = MakeVertex(b), vc = MakeVertex(c);
  DrawTriangle(&va, &vb, &vc);
}

int DrawnPixels() {
  return int(std::count_if(DepthBuffer, DepthBuffer + ScreenBytes, [](int16_t d) { return d != Empty; }));
}

// The screen buffers for these tests, with guard rows above and below that must stay as
// filled: nothing may be drawn outside rows 0..199.
constexpr int GuardRows = 4;
constexpr int GuardedPixels = (ScreenHeight + 2 * GuardRows) * ScreenWidth;
constexpr int GuardStart = GuardRows * ScreenWidth;
int16_t GuardedDepth[GuardedPixels];
uint8_t GuardedFrame[GuardedPixels];

bool GuardsIntact() {
  for (int i = 0; i < GuardStart; i++) {
    int j = GuardedPixels - 1 - i;
    if (GuardedDepth[i] != 0x5555 || GuardedDepth[j] != 0x5555) return false;
    if (GuardedFrame[i] != 0xAA || GuardedFrame[j] != 0xAA) return false;
  }
  return true;
}

class Triangle : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroState();
    savedDepth = DepthBuffer;
    savedFrame = FrameBuffer;
    std::fill(GuardedDepth, GuardedDepth + GuardedPixels, int16_t(0x5555));
    std::fill(GuardedFrame, GuardedFrame + GuardedPixels, uint8_t(0xAA));
    DepthBuffer = GuardedDepth + GuardStart;
    FrameBuffer = GuardedFrame + GuardStart;
    Drawing.frame = FrameBuffer;  // the renderer draws where the start-up told it to
    UseProbe(Probe::EnvU);
    ClearScreen();
  }
  void TearDown() override {
    EXPECT_TRUE(GuardsIntact()) << "something was drawn outside the screen";
    DepthBuffer = savedDepth;
    FrameBuffer = savedFrame;
    Drawing.frame = FrameBuffer;
  }
  int16_t* savedDepth = nullptr;
  uint8_t* savedFrame = nullptr;
};

TEST_F(Triangle, CoverageOfHandWorkedTriangles) {
  using Inside = bool (*)(int x, int y);
  const struct {
    const char* name;
    Corner a, b, c;
    Inside inside;
  } cases[] = {
      // Flat top, right edge x = 8 - y: the right end is drawn, one-pixel spans are not, and
      // row C.y = 8 never is.
      {"flat top", {0, 0, 0, 0, 0, 0, 0}, {8, 0, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0, 0},
       [](int x, int y) { return y <= 7 && x <= 8 - y; }},
      // The left edge leaves the screen: the flat top is ordered by signed column, -3 first.
      {"flat top from x -3", {5, 0, 0, 0, 0, 0, 0}, {-3, 0, 0, 0, 0, 0, 0}, {-3, 8, 0, 0, 0, 0, 0},
       [](int x, int y) { return y <= 4 && x <= 5 - y; }},
      // Short edges on the left: left x = 10 - y, then y - 10 from where the upper half ended.
      {"short side left", {10, 0, 0, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0, 0}, {10, 20, 0, 0, 0, 0, 0},
       [](int x, int y) { return y >= 1 && y <= 19 && x <= 10 && x >= (y < 10 ? 10 - y : y - 10); }},
      {"short side right", {10, 0, 0, 0, 0, 0, 0}, {20, 10, 0, 0, 0, 0, 0}, {10, 20, 0, 0, 0, 0, 0},
       [](int x, int y) { return y >= 1 && y <= 19 && x >= 10 && x <= (y < 10 ? 10 + y : 30 - y); }},
      // Truncated slopes: the right edge reaches only 9.99998 at B's row, and the lower half
      // goes on from there instead of restarting at B's column 10.
      {"edges not reset at B", {0, 0, 0, 0, 0, 0, 0}, {10, 3, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 0},
       [](int x, int y) {
         const int right[6] = {-1, 3, 6, 9, 6, 3};
         return y >= 1 && y <= 5 && x <= right[y];
       }},
      // Flat bottom with the long edge A->C leaving to the left at -3/8 per row.
      {"flat bottom", {0, 0, 0, 0, 0, 0, 0}, {-3, 8, 0, 0, 0, 0, 0}, {5, 8, 0, 0, 0, 0, 0},
       [](int x, int y) { return y >= 2 && y <= 7 && x <= (5 * y) / 8; }},
  };
  for (const auto& c : cases) {
    const Corner corners[3] = {c.a, c.b, c.c};
    // Every order of the same three corners draws the same pixels.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
      ClearScreen();
      Draw(corners[order[0]], corners[order[1]], corners[order[2]]);
      int mismatches = 0;
      for (int y = 0; y < ScreenHeight; y++) {
        for (int x = 0; x < ScreenWidth; x++) {
          bool drawn = DepthBuffer[y * ScreenWidth + x] != Empty;
          if (drawn != c.inside(x, y) && mismatches++ < 3)
            ADD_FAILURE() << c.name << " order " << order[0] << order[1] << order[2] << ": pixel "
                          << x << "," << y << (drawn ? " drawn" : " missing");
        }
      }
      EXPECT_EQ(mismatches, 0) << c.name;
    }
  }
}

TEST_F(Triangle, EachPixelCarriesOneGradientMoreThanItsDistanceFromTheLeftEnd) {
  // Flat top 8 pixels wide: depth 0 -> 8 and envU 0 -> 64 across, constant down the left edge.
  // Gradients 1.0 and 8.0; pixel x of every row carries x + 1 of them.
  Draw({0, 0, 0, 0, 0, 0, 0}, {8, 0, 8, 64, 0, 0, 0}, {0, 8, 0, 0, 0, 0, 0});
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x <= 8 - y; x++) {
      EXPECT_EQ(DepthBuffer[y * ScreenWidth + x], 256 * (x + 1)) << x << "," << y;
      EXPECT_EQ(FrameBuffer[y * ScreenWidth + x], 8 * (x + 1)) << x << "," << y;
    }
  }
  // From 200 to 255 over eight pixels the ninth gradient passes 255: the integer part wraps.
  ClearScreen();
  Draw({0, 0, 0, 200, 0, 0, 0}, {8, 0, 0, 255, 0, 0, 0}, {0, 8, 0, 200, 0, 0, 0});
  EXPECT_EQ(FrameBuffer[8], (200 * 256 + 9 * 1760) / 256 % 256);  // 6.875 per pixel
  EXPECT_EQ(FrameBuffer[8], 5);
}

TEST_F(Triangle, GradientsTruncateThenShiftArithmetically) {
  // Depth 0 at A and B, 1 at C; on B's row (t = 21845, a third) the gradient is
  // ((21845 << 16) / w) >> 8. The depth buffer shows the step between neighbouring pixels.
  const struct {
    int16_t bx;
    int step;  // per pixel, in 1/256
  } cases[] = {
      {86, -1},  // w = -5570561: -256.99995 truncates to -256 (not -257), >> 8 gives -1
      {87, -1},  // w = -5636097: -254.01 truncates to -254, >> 8 rounds down to -1 (not 0)
  };
  for (const auto& c : cases) {
    ClearScreen();
    Draw({0, 0, 0, 0, 0, 0, 0}, {c.bx, 1, 0, 0, 0, 0, 0}, {3, 3, 1, 0, 0, 0, 0});
    const int16_t* row = DepthBuffer + ScreenWidth;
    int pixels = 0;
    for (int x = 2; x < ScreenWidth && row[x] != Empty; x++, pixels++)
      EXPECT_EQ(row[x] - row[x - 1], c.step) << "B.x " << c.bx << " x " << x;
    EXPECT_GT(pixels, 80) << "B.x " << c.bx;
  }
}

TEST_F(Triangle, RejectedTriangles) {
  const struct {
    const char* name;
    Corner a, b, c;
    bool drawn;
  } cases[] = {
      {"all corners on one row", {0, 50, 0, 0, 0, 0, 0}, {100, 50, 0, 0, 0, 0, 0}, {200, 50, 0, 0, 0, 0, 0}, false},
      {"two coincident corners (a pole face)", {50, 50, 0, 0, 0, 0, 0}, {50, 50, 0, 0, 0, 0, 0}, {90, 120, 0, 0, 0, 0, 0}, false},
      // Long edge A->C at x = 100; B on it, or less than a pixel to its right, draws nothing.
      // w = -1.0 (B one pixel right) is rejected, w = +1.0 (one pixel left) is not.
      {"middle corner on the long edge", {100, 50, 0, 0, 0, 0, 0}, {100, 80, 0, 0, 0, 0, 0}, {100, 110, 0, 0, 0, 0, 0}, false},
      {"middle corner one pixel right", {100, 50, 0, 0, 0, 0, 0}, {101, 80, 0, 0, 0, 0, 0}, {100, 110, 0, 0, 0, 0, 0}, false},
      {"middle corner one pixel left", {100, 50, 0, 0, 0, 0, 0}, {99, 80, 0, 0, 0, 0, 0}, {100, 110, 0, 0, 0, 0, 0}, true},
      {"middle corner two pixels right", {100, 50, 0, 0, 0, 0, 0}, {102, 80, 0, 0, 0, 0, 0}, {100, 110, 0, 0, 0, 0, 0}, true},
      // A->C slanted: at B's row (t = 1/2) the long edge is at x = 105.
      {"slanted, on the long edge", {100, 50, 0, 0, 0, 0, 0}, {105, 80, 0, 0, 0, 0, 0}, {110, 110, 0, 0, 0, 0, 0}, false},
      {"slanted, one pixel right", {100, 50, 0, 0, 0, 0, 0}, {106, 80, 0, 0, 0, 0, 0}, {110, 110, 0, 0, 0, 0, 0}, false},
      // t = 1/3 truncated: w = 3 * 21845 = 65535, just under one pixel, is still rejected.
      {"w just under one pixel", {100, 50, 0, 0, 0, 0, 0}, {100, 51, 0, 0, 0, 0, 0}, {103, 53, 0, 0, 0, 0, 0}, false},
      {"w just over two pixels", {100, 50, 0, 0, 0, 0, 0}, {99, 51, 0, 0, 0, 0, 0}, {103, 53, 0, 0, 0, 0, 0}, true},
      {"slanted, two pixels right", {100, 50, 0, 0, 0, 0, 0}, {107, 80, 0, 0, 0, 0, 0}, {110, 110, 0, 0, 0, 0, 0}, true},
      {"flat top one pixel wide", {100, 50, 0, 0, 0, 0, 0}, {101, 50, 0, 0, 0, 0, 0}, {100, 90, 0, 0, 0, 0, 0}, false},
      {"above the screen", {0, -90, 0, 0, 0, 0, 0}, {100, -50, 0, 0, 0, 0, 0}, {50, -1, 0, 0, 0, 0, 0}, false},
      {"reaching row 0", {0, -90, 0, 0, 0, 0, 0}, {100, -50, 0, 0, 0, 0, 0}, {50, 1, 0, 0, 0, 0, 0}, true},
      {"below the screen", {0, 200, 0, 0, 0, 0, 0}, {100, 220, 0, 0, 0, 0, 0}, {50, 260, 0, 0, 0, 0, 0}, false},
      {"left of the screen", {-90, 10, 0, 0, 0, 0, 0}, {-1, 50, 0, 0, 0, 0, 0}, {-50, 90, 0, 0, 0, 0, 0}, false},
      {"right of the screen", {320, 10, 0, 0, 0, 0, 0}, {400, 50, 0, 0, 0, 0, 0}, {330, 90, 0, 0, 0, 0, 0}, false},
      {"around the screen", {-400, -300, 0, 0, 0, 0, 0}, {700, 100, 0, 0, 0, 0, 0}, {-400, 500, 0, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    ClearScreen();
    Draw(c.a, c.b, c.c);
    EXPECT_EQ(DrawnPixels() > 0, c.drawn) << c.name << ": " << DrawnPixels() << " pixels";
  }
}

// A triangle with all five values varying, well inside the screen, and its drawing under
// each probe: the reference for the clipped copies.
const Corner Reference[3] = {{150, 60, -20, 10, 200, 250, 5},
                             {100, 100, 30, 200, 90, 3, 130},
                             {190, 150, 60, 90, 10, 128, 255}};

struct Picture {
  std::vector<int16_t> depth;
  std::vector<uint8_t> frame[4];
};

Picture DrawShifted(int dx, int dy) {
  Picture picture;
  const Probe probes[4] = {Probe::EnvU, Probe::EnvV, Probe::EnvPlusBumpU, Probe::EnvPlusBumpV};
  for (int p = 0; p < 4; p++) {
    UseProbe(probes[p]);
    ClearScreen();
    Corner shifted[3];
    for (int i = 0; i < 3; i++) {
      shifted[i] = Reference[i];
      shifted[i].x = int16_t(shifted[i].x + dx);
      shifted[i].y = int16_t(shifted[i].y + dy);
    }
    Draw(shifted[0], shifted[1], shifted[2]);
    picture.frame[p].assign(FrameBuffer, FrameBuffer + ScreenBytes);
    picture.depth.assign(DepthBuffer, DepthBuffer + ScreenBytes);
  }
  return picture;
}

TEST_F(Triangle, ClippingKeepsThePixelsAndValuesOfTheUnclippedTriangle) {
  const Picture reference = DrawShifted(0, 0);
  ASSERT_GT(std::count_if(reference.depth.begin(), reference.depth.end(), [](int16_t d) { return d != Empty; }),
            1500);
  const struct {
    const char* name;
    int dx, dy;
  } cases[] = {
      {"A on row 0", 0, -60},           {"A above, B below row 0", 0, -80},
      {"B on row 0", 0, -100},          {"B above row 0", 0, -120},
      {"only row 0 left", 0, -149},     {"C on row 200", 0, 50},
      {"C below, B above row 200", 0, 80}, {"B on row 200", 0, 100},
      {"B below row 200", 0, 120},      {"ten rows left at the bottom", 0, 130},
      {"B on column 0", -100, 0},       {"B left of column 0", -140, 0},
      {"only C right of column 0", -180, 0}, {"C on column 320", 130, 0},
      {"C right of column 319", 160, 0}, {"only B left of column 320", 200, 0},
      {"top left corner", -140, -120},  {"bottom right corner", 160, 100},
      {"top right corner", 160, -80},   {"bottom left corner", -150, 60},
  };
  int edgePixelsDropped = 0;
  for (const auto& c : cases) {
    const Picture clipped = DrawShifted(c.dx, c.dy);
    auto drawnInReference = [&](int sx, int sy) {
      return sx >= 0 && sx < ScreenWidth && sy >= 0 && sy < ScreenHeight &&
             reference.depth[sy * ScreenWidth + sx] != Empty;
    };
    int mismatches = 0, drawn = 0;
    for (int y = 0; y < ScreenHeight; y++) {
      for (int x = 0; x < ScreenWidth; x++) {
        int sx = x - c.dx, sy = y - c.dy;
        bool inside = sx >= 0 && sx < ScreenWidth && sy >= 0 && sy < ScreenHeight;
        int here = y * ScreenWidth + x, there = sy * ScreenWidth + sx;
        int16_t expectedDepth = inside ? reference.depth[there] : Empty;
        bool same = clipped.depth[here] == expectedDepth;
        for (int p = 0; p < 4 && same && expectedDepth != Empty; p++)
          same = clipped.frame[p][here] == reference.frame[p][there];
        // The width test follows the cut at the screen's side: a span cut down to its last
        // pixel on column 0 or 319 has both ends on one pixel and is not drawn.
        if (!same && clipped.depth[here] == Empty &&
            ((x == 0 && !drawnInReference(sx + 1, sy)) ||
             (x == ScreenWidth - 1 && !drawnInReference(sx - 1, sy)))) {
          edgePixelsDropped++;
          same = true;
        }
        drawn += clipped.depth[here] != Empty;
        if (!same && mismatches++ < 3) ADD_FAILURE() << c.name << ": pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    EXPECT_GT(drawn, 0) << c.name;
  }
  EXPECT_GT(edgePixelsDropped, 0);
}

TEST_F(Triangle, DepthTestIsStrict) {
  const Corner a = {20, 10, 5, 30, 0, 0, 0}, b = {60, 30, 7, 90, 0, 0, 0}, c = {10, 70, 6, 60, 0, 0, 0};
  Draw(a, b, c);
  std::vector<uint8_t> first(FrameBuffer, FrameBuffer + ScreenBytes);
  std::vector<int16_t> depth(DepthBuffer, DepthBuffer + ScreenBytes);
  const struct {
    const char* name;
    float dz;
    bool replaces;
  } cases[] = {{"equal depth keeps the old colour", 0, false},
               {"farther keeps the old colour", 1, false},
               {"nearer replaces it", -1, true}};
  for (const auto& cs : cases) {
    std::memcpy(FrameBuffer, first.data(), ScreenBytes);
    std::copy(depth.begin(), depth.end(), DepthBuffer);
    std::memset(LightMap, 77, 65536);
    Corner na = a, nb = b, nc = c;
    na.z += cs.dz, nb.z += cs.dz, nc.z += cs.dz;
    Draw(na, nb, nc);
    UseProbe(Probe::EnvU);
    int changed = 0, covered = 0;
    for (int i = 0; i < ScreenBytes; i++) {
      if (depth[i] == Empty) continue;
      covered++;
      changed += FrameBuffer[i] != first[i];
      EXPECT_EQ(FrameBuffer[i], cs.replaces ? 77 : first[i]) << cs.name << " at " << i;
      EXPECT_EQ(DepthBuffer[i], cs.replaces ? depth[i] - 256 : depth[i]) << cs.name << " at " << i;
    }
    EXPECT_GT(covered, 0);
    if (cs.replaces) {
      EXPECT_GT(changed, 0) << cs.name;
    }
  }
}

TEST_F(Triangle, TextureCoordinatesWrap) {
  // u = 250 + offset 10 addresses column 4; v = 3 + offset -5 addresses row 254.
  std::memset(LightMap, 0, 65536);
  std::memset(BumpOffsetU, 0, 65536);
  std::memset(BumpOffsetV, 0, 65536);
  BumpOffsetU[9 << 8 | 7] = 10;
  BumpOffsetV[9 << 8 | 7] = -5;
  LightMap[254 << 8 | 4] = 201;
  Draw({20, 10, 0, 250, 3, 7, 9}, {60, 30, 0, 250, 3, 7, 9}, {10, 70, 0, 250, 3, 7, 9});
  int drawn = 0;
  for (int i = 0; i < ScreenBytes; i++) {
    if (DepthBuffer[i] == Empty) continue;
    drawn++;
    EXPECT_EQ(FrameBuffer[i], 201) << i;
  }
  EXPECT_GT(drawn, 500);
}

TEST_F(Triangle, SpansDrawInclusiveEndsFromTheFirstGradient) {
  const struct {
    const char* name;
    int32_t leftX16, rightX16;
    int first, last;  // pixels expected on row 10; first > last: none
  } cases[] = {
      {"5 to 7 draws three pixels", 5 << 16 | 0x8000, 7 << 16 | 0xFFFF, 5, 7},
      {"both ends on one pixel draw nothing", 5 << 16, 5 << 16 | 0xFFFF, 1, 0},
      {"ends reversed draw nothing", 9 << 16, 5 << 16, 1, 0},
      {"left of the screen starts at 0", -(2 << 16) - 0x8000, 4 << 16, 0, 4},
      {"right of the screen ends at 319", 300 << 16, 400 << 16, 300, 319},
  };
  for (const auto& c : cases) {
    ClearScreen();
    TriangleEdges edges = {};
    edges.rowOffset = 10 * ScreenWidth;
    edges.leftX16 = c.leftX16;
    edges.rightX16 = c.rightX16;
    edges.leftSlope16 = 3 << 16;
    edges.rightSlope16 = -(1 << 16);
    edges.value16[SpanDepth] = 3 << 16;
    edges.value16[SpanEnvU] = 100 << 16;
    edges.valueSlope16[SpanEnvU] = 1 << 16;
    edges.gradient8[SpanDepth] = 256;
    edges.gradient8[SpanEnvU] = 512;
    edges.gradient8[SpanEnvV] = -256;
    DrawSpans(edges, 1);
    // The pixel at x carries x - L + 1 gradients, L being the unclipped left end.
    int unclippedLeft = c.leftX16 >> 16;
    for (int i = 0; i < ScreenBytes; i++) {
      int x = i % ScreenWidth, y = i / ScreenWidth;
      bool expected = y == 10 && x >= c.first && x <= c.last;
      ASSERT_EQ(DepthBuffer[i] != Empty, expected) << c.name << ": pixel " << x << "," << y;
      if (!expected) continue;
      int gradients = x - unclippedLeft + 1;
      EXPECT_EQ(DepthBuffer[i], 3 * 256 + 256 * gradients) << c.name << " x " << x;
      EXPECT_EQ(FrameBuffer[i], 100 + 2 * gradients) << c.name << " x " << x;
    }
    // After the row every edge value has taken one step down.
    EXPECT_EQ(edges.rowOffset, 11 * ScreenWidth) << c.name;
    EXPECT_EQ(edges.leftX16, c.leftX16 + (3 << 16)) << c.name;
    EXPECT_EQ(edges.rightX16, c.rightX16 - (1 << 16)) << c.name;
    EXPECT_EQ(edges.value16[SpanEnvU], 101 << 16) << c.name;
  }
  TriangleEdges edges = {};
  edges.leftX16 = 0;
  edges.rightX16 = 100 << 16;
  ClearScreen();
  DrawSpans(edges, 0);
  EXPECT_EQ(DrawnPixels(), 0);
  EXPECT_EQ(edges.rowOffset, 0);
}

TEST_F(Triangle, WildCornersStayOnTheScreen) {
  // Corners as a failed projection leaves them (-32768), far off the screen or on its edges,
  // with depths out of range or not a number: the arithmetic wraps like 32-bit registers and
  // nothing is drawn outside rows 0..199 (the guard rows are checked after the test).
  const int16_t columns[] = {-32768, -20000, -1, 0, 150, 319, 320, 32767};
  const int16_t rows[] = {-32768, -300, -1, 0, 100, 199, 200, 32767};
  const float depths[] = {0.0f, 127.6f, -1e9f, 1e9f, __builtin_nanf("")};
  std::mt19937 random(7);
  int drawnTriangles = 0;
  for (int trial = 0; trial < 4000; trial++) {
    Corner corner[3];
    for (Corner& c : corner) {
      c.x = columns[random() % 8];
      c.y = rows[random() % 8];
      c.z = depths[random() % 5];
      c.envU = uint8_t(random()), c.envV = uint8_t(random());
      c.bumpU = uint8_t(random()), c.bumpV = uint8_t(random());
    }
    ClearScreen();
    Draw(corner[0], corner[1], corner[2]);
    drawnTriangles += DrawnPixels() > 0;
  }
  EXPECT_GT(drawnTriangles, 100);
}

TEST_F(Triangle, SpanFastPathMatchesThePixelByPixelOne) {
  // Random tables, spans, start values and gradients (small, large and negative), and a depth
  // row that the span's depths partly beat, partly equal: both versions must leave the same
  // bits in the whole depth row and frame row.
  std::mt19937 random(12345);
  for (int k = 0; k < 65536; k++) {
    LightMap[k] = uint8_t(random());
    BumpOffsetU[k] = int8_t(int(random() % 31) - 15);
    BumpOffsetV[k] = int8_t(int(random() % 31) - 15);
  }
  int16_t depthA[ScreenWidth], depthB[ScreenWidth];
  uint8_t frameA[ScreenWidth], frameB[ScreenWidth];
  ForEachCpuPath([&](const char* path) {
    for (int trial = 0; trial < 3000; trial++) {
      int left = int(random() % (ScreenWidth - 1));
      if (trial % 4 == 0) left = ScreenWidth - 2 - int(random() % 12);  // the row's last window
      int right = left + 1 + int(random() % (ScreenWidth - 1 - left));
      if (trial % 3 == 0) right = std::min(ScreenWidth - 1, left + 1 + int(random() % 10));
      SpanStart start;
      for (int i = 0; i < SpanValueCount; i++) {
        start.value[i] = uint16_t(random());
        int limit = trial % 2 ? 600 : 65536;
        start.gradient[i] = uint16_t(int(random() % limit) - limit / 2);
      }
      for (int x = 0; x < ScreenWidth; x++) {
        // Stored depths around the span's own, some exactly equal to it.
        uint16_t own = uint16_t(start.value[SpanDepth] + uint16_t(x - left + 1) * start.gradient[SpanDepth]);
        int choice = int(random() % 4);
        depthA[x] = int16_t(choice == 0 ? own : choice == 1 ? uint16_t(random()) : uint16_t(own + (choice == 2 ? 1 : -1)));
        frameA[x] = uint8_t(random());
      }
      std::copy(depthA, depthA + ScreenWidth, depthB);
      std::copy(frameA, frameA + ScreenWidth, frameB);
      DrawSpan(depthA, frameA, left, right, start);
      DrawSpanPortable(depthB, frameB, left, right, start);
      ASSERT_TRUE(std::equal(depthA, depthA + ScreenWidth, depthB)) << path << " trial " << trial << " " << left << ".." << right;
      ASSERT_TRUE(std::equal(frameA, frameA + ScreenWidth, frameB)) << path << " trial " << trial << " " << left << ".." << right;
    }
  });
}

TEST_F(Triangle, ObjectsDrawTheSameOnEveryPath) {
  // The five objects, turned and at distances from far to past the viewer, drawn over a picture
  // on every path: the frame and the depths must agree bit for bit with the portable path.
  if (!CpuAvx2) GTEST_SKIP() << "no AVX2 paths here (no AVX2, or PLONK_PORTABLE): nothing to compare";
  GenerateHeightMap();
  FillTexture();
  BuildSurfaceTables();
  BuildFaceList();
  BuildObjectStore();
  Render3d.rotationPeriods[0] = 500;
  Render3d.rotationPeriods[1] = 700;
  Render3d.rotationPeriods[2] = 300;
  BuildRotation();
  BuildNormalRotation();
  static int16_t expectedDepth[ScreenBytes];
  static uint8_t expectedFrame[ScreenBytes];
  for (int object = 0; object < StoredObjects; object++) {
    LoadObject(object);
    for (int turn = 0; turn < 6; turn++) {
      for (int step = 0; step < 29; step++) RotateStep();
      for (int distance : {2000, 500, 0, -200, -500, -436}) {
        Render3d.projection.distance = int16_t(distance);
        Render3d.projection.centreX = int16_t(50 + 44 * turn);
        ForEachCpuPath([&](const char* path) {
          for (int k = 0; k < ScreenBytes; k++) FrameBuffer[k] = uint8_t(k * 7);
          DrawObject();
          if (std::string(path) == "portable") {
            std::copy(DepthBuffer, DepthBuffer + ScreenBytes, expectedDepth);
            std::copy(FrameBuffer, FrameBuffer + ScreenBytes, expectedFrame);
            return;
          }
          ASSERT_TRUE(std::equal(DepthBuffer, DepthBuffer + ScreenBytes, expectedDepth))
              << path << " object " << object << " turn " << turn << " distance " << distance;
          ASSERT_TRUE(std::equal(FrameBuffer, FrameBuffer + ScreenBytes, expectedFrame))
              << path << " object " << object << " turn " << turn << " distance " << distance;
        });
      }
    }
  }
}

}  // namespace
