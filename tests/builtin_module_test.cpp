// The built-in module has the shape the timeline is cued on: 36 orders of 64-row patterns at
// speed 5 and 125 BPM with no jumps, each order its own pattern, 16 one-sample instruments of
// delta-coded 8-bit drums and 16-bit tones on 18 channels, laid out without gaps in the order
// header, instruments, patterns, samples, the whole image within the 512 KiB set aside for it.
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
  std::vector<uint8_t> orders;
  for (uint8_t order = 0; order < 36; order++) orders.push_back(order);
  EXPECT_EQ(module.orders, orders);
  EXPECT_EQ(module.restartOrder, 0u);
  EXPECT_EQ(module.channels, 18u);
  EXPECT_EQ(module.patterns.size(), 36u);
  EXPECT_EQ(module.instruments.size(), 16u);
  EXPECT_EQ(module.speed, 5);
  EXPECT_EQ(module.tempo, 125);
  EXPECT_EQ(module.flags, mxm::FlagDeltaCoded);
  EXPECT_GT(mxm::Read32(&image[mxm::SampleValues16]), 0u);
  EXPECT_GT(image.size(), 300000u);
  EXPECT_LE(image.size(), 524288u);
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
  uint32_t values16 = 0;
  for (size_t i = 0; i < module.instruments.size(); i++) {
    ASSERT_EQ(module.instruments[i].samples.size(), 1u);
    const mxm::SampleModel& sample = module.instruments[i].samples[0];
    if (sample.sixteenBit) values16 += uint32_t(sample.values.size());
    EXPECT_EQ(mxm::Read32(&image[mxm::InstrumentOffsets + 4 * i]), expectedAt);
    expectedAt += mxm::InstrumentBytes + mxm::SampleRecordBytes;
  }
  EXPECT_EQ(mxm::Read32(&image[mxm::PatternOffsets]), expectedAt);
  // Laid out as the writer lays it out: writing what was read gives the same bytes.
  std::vector<uint8_t> again;
  ASSERT_TRUE(mxm::WriteMxm(module, again, error)) << error;
  EXPECT_EQ(again, image);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleValues16]), values16);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleDataOffset]) + mxm::Read32(&image[mxm::SampleBytes8]) + 2 * values16,
            image.size());
}

}  // namespace
