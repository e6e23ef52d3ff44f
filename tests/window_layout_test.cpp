// The window's geometry and keys: whole-multiple window sizes, the letterboxed picture with its
// whole-number pre-scale, and the scan codes the keyboard port shows.
#include <gtest/gtest.h>

#include "platform/window_state.h"

TEST(WindowLayout, WholeMultiplesAcrossAndRowsPrescaledToAtLeastTheFinalHeight) {
  const struct {
    int width, height;
    bool square;
    WindowLayout expected;
  } cases[] = {
      {1280, 960, false, {0, 0, 1280, 960, 4, 5}},     // 200 rows to 960: 4.8 each, from 1000
      {1920, 1080, false, {320, 60, 1280, 960, 4, 5}}, // 1080 holds 4 x 240, not 5
      {1000, 1000, false, {20, 140, 960, 720, 3, 4}},
      {320, 240, false, {0, 0, 320, 240, 1, 2}},
      {1281, 961, false, {0, 0, 1280, 960, 4, 5}},     // an odd pixel over stays at the edge
      {640, 400, true, {0, 0, 640, 400, 2, 2}},        // square pixels: exact, nothing smoothed
      {1920, 1080, true, {160, 40, 1600, 1000, 5, 5}},
      {200, 150, false, {0, 0, 200, 150, 1, 1}},       // below one multiple: the best fit
  };
  for (const auto& c : cases) {
    WindowLayout got = LayoutPicture(c.width, c.height, c.square);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.square ? " square" : " 4:3"));
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.prescaleX, c.expected.prescaleX);
    EXPECT_EQ(got.prescaleY, c.expected.prescaleY);
    // The last, smooth step never enlarges: each row blends over at most one screen row.
    EXPECT_GE(200 * got.prescaleY, got.height);
    EXPECT_LT(200 * (got.prescaleY - 1), got.height);
  }
}

TEST(WindowLayout, WindowSizeIsTheAskedScaleOrTheLargestThatFitsTheDesktop) {
  const struct {
    int desktopWidth, desktopHeight, scale;
    bool square;
    int width, height;
  } cases[] = {
      {1920, 1050, 0, false, 1280, 960},  // room left for the title bar
      {1024, 768, 0, false, 960, 720},
      {1920, 1050, 0, true, 1600, 1000},
      {1920, 1050, 3, false, 960, 720},
      {1920, 1050, 2, true, 640, 400},
      {800, 600, 5, false, 1600, 1200},   // asked for: given, even if larger than the desktop
      {300, 200, 0, false, 320, 240},     // never below one multiple
  };
  for (const auto& c : cases) {
    int width = 0, height = 0;
    ChooseWindowSize(c.desktopWidth, c.desktopHeight, c.scale, c.square, &width, &height);
    EXPECT_EQ(width, c.width) << c.desktopWidth << "x" << c.desktopHeight << " scale " << c.scale;
    EXPECT_EQ(height, c.height) << c.desktopWidth << "x" << c.desktopHeight << " scale " << c.scale;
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
