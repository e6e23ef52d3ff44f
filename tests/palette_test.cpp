// Fixed palettes, fades in 8.8 fixed point and the upload through the colour-table ports.
#include <gtest/gtest.h>

#include <cstring>

#include "palette/palette.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {
uint8_t Level(const Palette* palette, int entry, int component) {
  return uint8_t(palette->components[entry * 3 + component] >> 8);
}

// A palette whose every component is the same level.
Palette Flat(int level) {
  Palette palette;
  for (uint16_t& component : palette.components) component = uint16_t(level << 8);
  return palette;
}
}  // namespace

TEST(Palettes, RampsAndRanges) {
  ResetIntroState();
  struct {
    const Palette* palette;
    int entry;
    int red, green, blue;
  } cases[] = {
      {FirePalette, 0, 0, 0, 0},     {FirePalette, 63, 63, 0, 0},    {FirePalette, 100, 63, 36, 0},
      {FirePalette, 128, 0, 0, 0},   {FirePalette, 129, 0, 0, 0},    {FirePalette, 130, 1, 1, 1},
      {FirePalette, 255, 63, 63, 63}, {BluePalette, 10, 0, 0, 10},   {BluePalette, 70, 6, 0, 63},
      {BluePalette, 201, 0, 0, 36},  {GreenPalette, 5, 0, 5, 0},     {GreenPalette, 69, 0, 5, 0},
      {GreenPalette, 254, 63, 63, 0}, {GreyPalette, 1, 1, 1, 1},     {GreyPalette, 64, 63, 63, 63},
      {GreyPalette, 127, 0, 0, 0},   {GreyPalette, 131, 0, 1, 1},    {BlackPalette, 77, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Level(c.palette, c.entry, 0), c.red) << "entry " << c.entry;
    EXPECT_EQ(Level(c.palette, c.entry, 1), c.green) << "entry " << c.entry;
    EXPECT_EQ(Level(c.palette, c.entry, 2), c.blue) << "entry " << c.entry;
  }
  for (const Palette* p : {BlackPalette, FirePalette, BluePalette, GreenPalette, GreyPalette})
    for (uint16_t component : p->components) EXPECT_EQ(component & 0xFF, 0);
}

TEST(Fade, ShowsTheWholePartOfTheRunningLevel) {
  ResetIntroState();
  Palette bright = Flat(63), dark = Flat(0);
  StartFade(&bright, &dark);
  StepFade();
  EXPECT_EQ(Level(CurrentPalette, 0, 0), 62);  // 16,128 - 63 = 16,065

  StartFade(&dark, &bright);
  for (int step = 1; step <= 5; step++) {
    StepFade();
    EXPECT_EQ(Level(CurrentPalette, 7, 2), step < 5 ? 0 : 1) << "step " << step;
  }
}

TEST(Fade, EndsExactlyOnTheTargetAndThenStops) {
  ResetIntroState();
  StartFade(FirePalette, GreyPalette);
  EXPECT_EQ(PaletteFade.stepsLeft, 256);
  for (int step = 0; step < 256; step++) StepFade();
  EXPECT_EQ(PaletteFade.stepsLeft, 0);
  for (int n = 0; n < PaletteComponents; n++)
    ASSERT_EQ(CurrentPalette->components[n], GreyPalette->components[n]) << "component " << n;
  StepFade();
  for (int n = 0; n < PaletteComponents; n++)
    ASSERT_EQ(CurrentPalette->components[n], GreyPalette->components[n]) << "component " << n;
}

TEST(Fade, AgreeingComponentsStayAndARestartBeginsFromTheNewSource) {
  ResetIntroState();
  StartFade(FirePalette, GreyPalette);
  for (int step = 0; step < 100; step++) {
    StepFade();
    // Entries 128..255 share green and blue in both palettes: those never move.
    ASSERT_EQ(CurrentPalette->components[200 * 3 + 1], FirePalette->components[200 * 3 + 1]);
    ASSERT_EQ(CurrentPalette->components[200 * 3 + 2], FirePalette->components[200 * 3 + 2]);
  }
  StartFade(BluePalette, BlackPalette);
  EXPECT_EQ(PaletteFade.stepsLeft, 256);
  for (int n = 0; n < PaletteComponents; n++)
    ASSERT_EQ(CurrentPalette->components[n], BluePalette->components[n]);
}

TEST(Upload, WritesEveryLevelFromEntryZeroThroughTheDataPort) {
  ResetIntroState();
  UploadPalette(BluePalette);
  for (int n = 0; n < PaletteComponents; n++)
    ASSERT_EQ(ColourTable.levels[n], BluePalette->components[n] >> 8) << "component " << n;
  EXPECT_EQ(ColourTable.writeEntry, 0);  // 256 entries written: the index wrapped to 0
  EXPECT_EQ(ColourTable.writeComponent, 0);
}

TEST(Upload, TheColourTableAdvancesAfterEveryThirdByte) {
  ResetIntroState();
  WritePort(DacWriteIndexPort, 10);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 0xFF};
  for (uint8_t b : bytes) WritePort(DacDataPort, b);
  EXPECT_EQ(ColourTable.levels[30], 1);
  EXPECT_EQ(ColourTable.levels[32], 3);
  EXPECT_EQ(ColourTable.levels[33], 4);
  EXPECT_EQ(ColourTable.levels[35], 63);  // six bits
  EXPECT_EQ(ColourTable.writeEntry, 12);
}

TEST(Upload, ABlockWriteLeavesTheTableAsSingleWritesDo) {
  // Starts inside an entry, near the end of the table (the index wraps), and counts that are
  // not whole entries, against the same bytes written one at a time.
  uint8_t bytes[800];
  for (int i = 0; i < 800; i++) bytes[i] = uint8_t(i * 7 + 3);
  struct {
    uint8_t entry;
    int lead;  // bytes written singly first, to start inside an entry
    size_t count;
  } cases[] = {{0, 0, 768}, {10, 0, 6}, {10, 1, 7}, {254, 0, 9}, {255, 2, 800}, {0, 0, 0}, {100, 0, 2}};
  for (const auto& c : cases) {
    ResetIntroState();
    WritePort(DacWriteIndexPort, c.entry);
    for (int i = 0; i < c.lead; i++) WritePort(DacDataPort, 9);
    for (size_t i = 0; i < c.count; i++) WritePort(DacDataPort, bytes[i]);
    const Dac single = ColourTable;
    ResetIntroState();
    WritePort(DacWriteIndexPort, c.entry);
    for (int i = 0; i < c.lead; i++) WritePort(DacDataPort, 9);
    WritePortBlock(DacDataPort, bytes, c.count);
    EXPECT_EQ(std::memcmp(single.levels, ColourTable.levels, sizeof single.levels), 0) << int(c.entry) << " " << c.count;
    EXPECT_EQ(single.writeEntry, ColourTable.writeEntry) << int(c.entry) << " " << c.count;
    EXPECT_EQ(single.writeComponent, ColourTable.writeComponent) << int(c.entry) << " " << c.count;
  }
}
