// The built-in module has the shape the timeline is cued on: 36 orders of 64-row patterns at
// speed 5 and 125 BPM with no jumps, 10 one-sample instruments of delta-coded 8-bit data on 12
// channels, laid out without gaps in the order header, instruments, patterns, samples, the whole
// image within the 64 KB the intro sets aside for it.
#include <gtest/gtest.h>

#include <vector>

#include "data/music_module.h"
#include "module/mxm_model.h"

namespace {

std::vector<uint8_t> Image() { return std::vector<uint8_t>(MusicModule, MusicModule + MusicModuleBytes); }

TEST(BuiltinModule, HeaderAndOrders) {
  std::vector<uint8_t> image = Image();
  mxm::ModuleModel module;
  std::string error;
  ASSERT_TRUE(mxm::ReadMxm(image.data(), image.size(), module, error)) << error;
  const std::vector<uint8_t> orders = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                       11, 12, 12, 13, 13, 11, 11, 12, 12, 14, 14, 15,
                                       15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 21, 22};
  EXPECT_EQ(module.orders, orders);
  EXPECT_EQ(module.restartOrder, 0u);
  EXPECT_EQ(module.channels, 12u);
  EXPECT_EQ(module.patterns.size(), 23u);
  EXPECT_EQ(module.instruments.size(), 10u);
  EXPECT_EQ(module.speed, 5);
  EXPECT_EQ(module.tempo, 125);
  EXPECT_EQ(module.flags, mxm::FlagDeltaCoded);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleValues16]), 0u);
  EXPECT_GT(image.size(), 56000u);
  EXPECT_LE(image.size(), 65536u);
}

// Every pattern has 64 rows; the only effects that touch time are F05 (the speed it already
// has), and there are no jumps, breaks, loops or delays.
TEST(BuiltinModule, TimingNeverChanges) {
  std::vector<uint8_t> image = Image();
  mxm::ModuleModel module;
  std::string error;
  ASSERT_TRUE(mxm::ReadMxm(image.data(), image.size(), module, error)) << error;
  for (size_t p = 0; p < module.patterns.size(); p++) {
    EXPECT_EQ(module.patterns[p].rows, 64u) << "pattern " << p;
    for (const mxm::EventModel& event : module.patterns[p].events) {
      if (!(event.fields & mxm::EventEffect)) continue;
      const uint8_t code = event.effect;
      bool timing = code == 0x0B || code == 0x0D || code == 0x0F ||
                    code == mxm::ExtendedEffectBase + 6 || code == mxm::ExtendedEffectBase + 14;
      if (code == 0x0F) EXPECT_EQ(event.parameter, 5) << "pattern " << p << " row " << event.row;
      else EXPECT_FALSE(timing) << "pattern " << p << " row " << event.row << " effect " << int(code);
    }
  }
}

TEST(BuiltinModule, InstrumentsAndLayout) {
  std::vector<uint8_t> image = Image();
  mxm::ModuleModel module;
  std::string error;
  ASSERT_TRUE(mxm::ReadMxm(image.data(), image.size(), module, error)) << error;
  uint32_t expectedAt = mxm::HeaderBytes;
  for (size_t i = 0; i < module.instruments.size(); i++) {
    ASSERT_EQ(module.instruments[i].samples.size(), 1u);
    EXPECT_FALSE(module.instruments[i].samples[0].sixteenBit);
    EXPECT_EQ(mxm::Read32(&image[mxm::InstrumentOffsets + 4 * i]), expectedAt);
    expectedAt += mxm::InstrumentBytes + mxm::SampleRecordBytes;
  }
  EXPECT_EQ(mxm::Read32(&image[mxm::PatternOffsets]), expectedAt);
  // Laid out as the writer lays it out: writing what was read gives the same bytes.
  std::vector<uint8_t> again;
  ASSERT_TRUE(mxm::WriteMxm(module, again, error)) << error;
  EXPECT_EQ(again, image);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleDataOffset]) + mxm::Read32(&image[mxm::SampleBytes8]),
            image.size());
}

}  // namespace
