// MusicLoad and the module checks: the magic, decoding the samples once, the copy into the
// card, the pattern reader's row boundaries, and broken images refused with their reasons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "music/card.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"
#include "mxm_test_images.h"

namespace {

using namespace testmxm;

alignas(16) uint8_t WorkArea[MusicWorkAreaBytes];

Module OneSampleModule() {
  Module m;
  Instrument ins;
  Sample eight;
  eight.values = {10, 20, -30, 40, 5};
  Sample sixteen;
  sixteen.sixteen = true;
  sixteen.values = {1000, -2000, 32767, -32768};
  ins.samples = {eight, sixteen};
  ins.keyMap[0] = 1;
  m.instruments = {ins};
  m.patterns[0].events = {{0, 0, 49, 1}};
  return m;
}

TEST(MusicLoad, RefusesAnImageWithoutTheMagic) {
  std::vector<uint8_t> image = Build(OneSampleModule());
  image[3] = 1;  // "MXM" followed by something other than a zero byte
  std::vector<uint8_t> before = image;
  EXPECT_EQ(MusicLoad(WorkArea, 65536, image.data(), uint32_t(image.size()), 0x240), 0);
  EXPECT_EQ(image, before);  // nothing decoded
  EXPECT_FALSE(Player->loaded);
  ModuleProblem problem;
  EXPECT_FALSE(ValidateModule(image.data(), uint32_t(image.size()), &problem));
  EXPECT_EQ(problem.offset, 0u);
  EXPECT_NE(std::string(problem.reason).find("MXM"), std::string::npos);
}

TEST(MusicLoad, DecodesTheSamplesOnceAndCopiesThemToTheCard) {
  Module m = OneSampleModule();
  std::vector<uint8_t> plain = Build(m);
  m.deltaCode = true;
  std::vector<uint8_t> image = Build(m);
  ASSERT_NE(image, plain);
  uint32_t data = mxm::Read32(&plain[mxm::SampleDataOffset]);
  for (int load = 0; load < 2; load++) {
    std::memset(CardMemory, 0xAA, 64);
    ASSERT_EQ(MusicLoad(WorkArea, 65536, image.data(), uint32_t(image.size()), 0x240), 1);
    EXPECT_EQ(image[mxm::Flags], mxm::FlagLinearFrequencies) << "load " << load;
    EXPECT_TRUE(std::equal(image.begin() + data, image.end(), plain.begin() + data)) << "load " << load;
    EXPECT_EQ(std::memcmp(CardMemory, &plain[data], plain.size() - data), 0) << "load " << load;
  }
  // The 16-bit part has its own running sum: its first value is stored as itself.
  uint32_t bytes8 = mxm::Read32(&plain[mxm::SampleBytes8]);
  EXPECT_EQ(int16_t(mxm::Read16(&CardMemory[bytes8])), 1000);
  EXPECT_EQ(int16_t(mxm::Read16(&CardMemory[bytes8 + 6])), -32768);
}

TEST(MusicLoad, WithoutACardNothingIsCopied) {
  std::vector<uint8_t> image = Build(OneSampleModule());
  std::memset(CardMemory, 0xAA, 64);
  ASSERT_EQ(MusicLoad(WorkArea, 65536, image.data(), uint32_t(image.size()), 0), 1);
  EXPECT_EQ(CardMemory[0], 0xAA);
}

// A row with an event on every channel and a row of one zero byte both end where the next row
// begins.
TEST(PatternReader, FullAndEmptyRowsEndAtTheNextRow) {
  Module m;
  m.channels = 32;
  Pattern pattern;
  pattern.rows = 3;
  for (int c = 0; c < 32; c++) {
    Event e{0, c};
    if (c % 2 == 0) { e.note = 1 + c; e.instrument = 0; }
    if (c % 3 == 0) e.volume = 0x10 + c;
    if (c % 4 != 1) { e.effect = c; e.param = 0xF0 - c; }
    pattern.events.push_back(e);
  }
  pattern.events.push_back({2, 31, 97, 0});
  m.patterns = {pattern};
  std::vector<uint8_t> image = Build(m);
  ASSERT_TRUE(ValidateModule(image.data(), uint32_t(image.size()), nullptr));
  uint32_t row0 = mxm::Read32(&image[mxm::PatternOffsets]) + 4;
  RowEvent events[mxm::MaxChannels];
  uint32_t row1 = ReadRow(image.data(), row0, 32, events);
  uint32_t expectedBytes = 1;  // the closing zero
  for (int c = 0; c < 32; c++) {
    expectedBytes += 1 + (c % 2 == 0 ? 2 : 0) + (c % 3 == 0 ? 1 : 0) + (c % 4 != 1 ? 2 : 0);
    EXPECT_EQ(events[c].note, c % 2 == 0 ? 1 + c : 0) << c;
    EXPECT_EQ(events[c].volume, c % 3 == 0 ? 0x10 + c : 0) << c;
    EXPECT_EQ(events[c].effect, c % 4 != 1 ? c : 0) << c;
    EXPECT_EQ(events[c].param, c % 4 != 1 ? 0xF0 - c : 0) << c;
  }
  EXPECT_EQ(row1 - row0, expectedBytes);
  EXPECT_EQ(image[row1], 0);
  uint32_t row2 = ReadRow(image.data(), row1, 32, events);
  EXPECT_EQ(row2, row1 + 1);
  for (const RowEvent& e : events) EXPECT_EQ(e.note | e.instrument | e.volume | e.effect | e.param, 0);
  uint32_t end = ReadRow(image.data(), row2, 32, events);
  EXPECT_EQ(events[31].note, 97);
  EXPECT_EQ(end, mxm::Read32(&image[mxm::SampleDataOffset]));
  EXPECT_EQ(SkipRow(image.data(), row0, 32), row1);
}

// Each broken image is refused with a reason naming what is wrong, at the byte at fault.
TEST(ModuleChecks, BrokenImagesAreRefusedWithTheirReasons) {
  Module base = OneSampleModule();
  base.orders = {0, 1};
  Pattern second;
  second.rows = 2;
  second.events = {{0, 1, 49, 1, 0x40, 0x0C, 0x20}, {1, 3, None, None, None, Extended(0xE), 2}};
  base.patterns.push_back(second);
  std::vector<uint8_t> good = Build(base);
  ModuleProblem problem;
  ASSERT_TRUE(ValidateModule(good.data(), uint32_t(good.size()), &problem)) << problem.reason;

  uint32_t instrument = mxm::Read32(&good[mxm::InstrumentOffsets]);
  uint32_t sample0 = instrument + mxm::InstrumentBytes;
  uint32_t pattern1 = mxm::Read32(&good[mxm::PatternOffsets + 4]);
  uint32_t data = mxm::Read32(&good[mxm::SampleDataOffset]);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Edit edit;
    uint32_t offset;
    const char* reason;
  } cases[] = {
      {"cut inside the header", [](auto& i) { i.resize(1000); }, 1000, "inside the 1872-byte header"},
      {"33 channels", [](auto& i) { mxm::Write32(&i[mxm::ChannelCount], 33); }, mxm::ChannelCount,
       "33 channels, at most 32"},
      {"no orders", [](auto& i) { mxm::Write32(&i[mxm::OrderCount], 0); }, mxm::OrderCount,
       "order count 0"},
      {"restart past the orders", [](auto& i) { mxm::Write32(&i[mxm::RestartOrder], 2); },
       mxm::RestartOrder, "restart order 2 is not below the order count 2"},
      {"tempo 0", [](auto& i) { i[mxm::InitialTempo] = 0; }, mxm::InitialTempo, "tempo is 0"},
      {"speed 0", [](auto& i) { i[mxm::InitialSpeed] = 0; }, mxm::InitialSpeed, "speed is 0"},
      {"order names a missing pattern", [](auto& i) { i[mxm::OrderTable + 1] = 7; },
       mxm::OrderTable + 1, "order 1 names pattern 7, past the pattern count 2"},
      {"pattern offset past the end",
       [](auto& i) { mxm::Write32(&i[mxm::PatternOffsets + 4], uint32_t(i.size())); },
       mxm::PatternOffsets + 4, "pattern 1 at"},
      {"sample block past the end", [](auto& i) { mxm::Write32(&i[mxm::SampleBytes8], 100000); },
       mxm::SampleDataOffset, "past the end of the image"},
      {"sample block larger than the card",
       [](auto& i) { mxm::Write32(&i[mxm::SampleValues16], 600000); }, mxm::SampleBytes8,
       "more than the card's"},
      {"channel order broken", [=](auto& i) { i[pattern1 + 4] = 0xE3; i[pattern1 + 4 + 6] = 0x01; },
       pattern1 + 4 + 6, "pattern 1 row 0: channel 1 after channel 3"},
      {"channel past the channel count", [=](auto& i) { i[pattern1 + 4] = 0xE4; }, pattern1 + 4,
       "channel 4 of a 4-channel module"},
      {"row runs into the sample data", [=](auto& i) { mxm::Write32(&i[pattern1], 3); }, data,
       "pattern 1 row 2 runs into the sample data block"},
      {"note out of range", [=](auto& i) { i[pattern1 + 5] = 98; }, pattern1 + 5, "note 98"},
      {"extended parameter above 15", [=](auto& i) { i[pattern1 + 4 + 7 + 2] = 0x12; },
       pattern1 + 4 + 7 + 2, "effect EE with parameter 18"},
      {"instrument without a record", [](auto& i) { mxm::Write32(&i[mxm::InstrumentOffsets], 0); },
       mxm::InstrumentOffsets, "instrument 1 has no record"},
      {"sample records past the end", [=](auto& i) { mxm::Write32(&i[instrument], 5000); },
       instrument, "5000 sample records run past the end"},
      {"sample past the 8-bit part", [=](auto& i) { mxm::Write24(&i[sample0 + mxm::SmpEnd], 5); },
       sample0, "outside the 8-bit part"},
      {"16-bit sample off its value grid",
       [=](auto& i) { mxm::Write24(&i[sample0 + 16 + mxm::SmpStart], 6); }, sample0 + 16,
       "outside the 16-bit part"},
      {"loop start past the end",
       [=](auto& i) { i[sample0 + mxm::SmpMode] = mxm::ModeLooped; mxm::Write24(&i[sample0 + 3], 9); },
       sample0 + mxm::SmpLoopStart, "loop start 0x9 outside"},
      {"unknown mode bits", [=](auto& i) { i[sample0 + mxm::SmpMode] = 0x01; }, sample0 + mxm::SmpMode,
       "unknown mode bits"},
      {"envelope with 13 points",
       [=](auto& i) { i[instrument + mxm::InsVolumeEnvelope] = 12; }, instrument + mxm::InsVolumeEnvelope,
       "volume envelope last point 12"},
      {"sustain past the last point",
       [=](auto& i) {
         i[instrument + mxm::InsPanningEnvelope] = 2;
         i[instrument + mxm::InsPanningEnvelope + 1] = 3;
         i[instrument + mxm::InsPanningEnvelope + 3] = 255;
       },
       instrument + mxm::InsPanningEnvelope + 1, "panning sustain point 3 past the last point 2"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.edit(image);
    ModuleProblem found{};
    EXPECT_FALSE(ValidateModule(image.data(), uint32_t(image.size()), &found)) << c.what;
    EXPECT_NE(std::string(found.reason).find(c.reason), std::string::npos)
        << c.what << ": " << found.reason;
    EXPECT_EQ(found.offset, c.offset) << c.what << ": " << found.reason;
    // A refused image is never used: the player falls back to its silent stand-in.
    EXPECT_EQ(MusicLoad(WorkArea, 65536, image.data(), uint32_t(image.size()), 0), 0) << c.what;
  }
}

TEST(ModuleChecks, ListsEveryProblem) {
  Module base = OneSampleModule();
  base.orders = {0, 5};
  std::vector<uint8_t> image = Build(base);
  mxm::Write32(&image[mxm::RestartOrder], 9);
  image[mxm::InitialTempo] = 0;
  ModuleProblem problems[8];
  int count = ListModuleProblems(image.data(), uint32_t(image.size()), problems, 8);
  ASSERT_EQ(count, 3);
  EXPECT_NE(std::string(problems[0].reason).find("restart order 9"), std::string::npos);
  EXPECT_NE(std::string(problems[1].reason).find("tempo is 0"), std::string::npos);
  EXPECT_NE(std::string(problems[2].reason).find("names pattern 5"), std::string::npos);
  EXPECT_EQ(ListModuleProblems(image.data(), uint32_t(image.size()), problems, 1), 3);
}

}  // namespace
