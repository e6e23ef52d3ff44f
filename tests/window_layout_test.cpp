// The window's geometry and keys: whole-multiple window sizes, the letterboxed picture with its
// whole-number pre-scale, and the scan codes the keyboard port shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window_state.h"

TEST(WindowLayout, FillsTheAreaAtItsShapeWithRowsAndColumnsPrescaledToAtLeastTheFinalSize) {
  const struct {
    int width, height;
    bool square, whole;
    WindowLayout expected;
  } cases[] = {
      {1920, 1080, false, false, {240, 0, 1440, 1080, 5, 6}},  // a full-HD screen's height at 4:3
      {1000, 500, false, false, {166, 0, 667, 500, 3, 3}},     // 666.7 wide rounds to 667
      {1280, 960, false, false, {0, 0, 1280, 960, 4, 5}},      // a whole multiple: exact across
      {1000, 1000, false, false, {0, 125, 1000, 750, 4, 4}},
      {320, 240, false, false, {0, 0, 320, 240, 1, 2}},
      {1281, 961, false, false, {0, 0, 1281, 961, 5, 5}},
      {1920, 1080, true, false, {96, 0, 1728, 1080, 6, 6}},    // square pixels: 8:5
      {640, 400, true, false, {0, 0, 640, 400, 2, 2}},         // exact, nothing smoothed
      {200, 150, false, false, {0, 0, 200, 150, 1, 1}},        // below one multiple
      // --integer-scale: the largest whole multiple, as before.
      {1920, 1080, false, true, {320, 60, 1280, 960, 4, 5}},   // 1080 holds 4 x 240, not 5
      {1000, 500, false, true, {180, 10, 640, 480, 2, 3}},
      {1000, 1000, false, true, {20, 140, 960, 720, 3, 4}},
      {1281, 961, false, true, {0, 0, 1280, 960, 4, 5}},       // an odd pixel over stays at the edge
      {1920, 1080, true, true, {160, 40, 1600, 1000, 5, 5}},
      {200, 150, false, true, {0, 0, 200, 150, 1, 1}},         // below one multiple: the best fit
  };
  for (const auto& c : cases) {
    WindowLayout got = LayoutPicture(c.width, c.height, c.square, c.whole);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.square ? " square" : " 4:3")
                                    << (c.whole ? " whole multiples" : " filled"));
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.prescaleX, c.expected.prescaleX);
    EXPECT_EQ(got.prescaleY, c.expected.prescaleY);
    // The last, smooth step never enlarges: each pixel blends over at most one screen pixel.
    EXPECT_GE(320 * got.prescaleX, got.width);
    EXPECT_LT(320 * (got.prescaleX - 1), got.width);
    EXPECT_GE(200 * got.prescaleY, got.height);
    EXPECT_LT(200 * (got.prescaleY - 1), got.height);
    // Filling: one side of the area is filled, and the shape is that of the picture to a pixel.
    if (!c.whole) {
      EXPECT_TRUE(got.width == c.width || got.height == c.height);
      int shown = c.square ? 200 : 240;
      EXPECT_LE(std::abs(got.width * shown - got.height * 320), 320);
    }
  }
}

TEST(WindowLayout, WindowSizeIsTheAskedScaleOrTheLargestThatFitsTheDesktop) {
  const struct {
    int desktopWidth, desktopHeight, scale;
    bool square;
    int width, height, used;
  } cases[] = {
      {1920, 1050, 0, false, 1280, 960, 4},  // room left for the title bar
      {1024, 768, 0, false, 960, 720, 3},
      {1920, 1050, 0, true, 1600, 1000, 5},
      {1920, 1050, 3, false, 960, 720, 3},
      {1920, 1050, 2, true, 640, 400, 2},
      {800, 600, 5, false, 640, 480, 2},     // larger than the desktop: what fits
      {1024, 768, 16, true, 960, 600, 3},
      {300, 200, 0, false, 320, 240, 1},     // never below one multiple
      {300, 200, 2, false, 320, 240, 1},
  };
  for (const auto& c : cases) {
    int width = 0, height = 0;
    int used = ChooseWindowSize(c.desktopWidth, c.desktopHeight, c.scale, c.square, &width, &height);
    SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight << " scale " << c.scale);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(used, c.used);
  }
}

TEST(WindowKeys, UsbUsagesGiveSetOneScanCodes) {
  const struct {
    int usage;
    uint8_t code;
  } cases[] = {
      {41, 1},     // Escape
      {4, 0x1E},   // A
      {20, 0x10},  // Q
      {29, 0x2C},  // Z
      {30, 0x02},  // 1
      {39, 0x0B},  // 0
      {40, 0x1C},  // Return
      {44, 0x39},  // Space
      {68, 0x57},  // F11
      {82, 0x48},  // Up (E0 48)
      {226, 0x38}, // left Alt
      {0, 0},      // nothing
      {104, 0},    // F13: not on a PC keyboard
  };
  for (const auto& c : cases) EXPECT_EQ(PcScanCode(c.usage), c.code) << "usage " << c.usage;
}
