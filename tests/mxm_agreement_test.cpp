// One definition of a valid MXM image: what the validator (MusicLoad, `mxm check`) accepts,
// ReadMxm (`mxm info`, `mxm export`) reads and WriteMxm writes back as the same tables, and
// what it refuses neither reads. Each case edits the built-in module.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "module/mxm_model.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "music/replayer.h"

namespace {

std::vector<uint8_t> Builtin() { return std::vector<uint8_t>(MusicModule, MusicModule + MusicModuleBytes); }

uint32_t SampleRecord(const std::vector<uint8_t>& image, int instrument, int sample) {
  return mxm::Read32(&image[mxm::InstrumentOffsets + 4 * (instrument - 1)]) + mxm::InstrumentBytes +
         mxm::SampleRecordBytes * sample;
}

TEST(MxmAgreement, ValidatorReaderAndWriterAgree) {
  const std::vector<uint8_t> builtin = Builtin();
  // The built-in module: 36 patterns, order 5 plays pattern 5 and no other order does; its first
  // two samples are 8-bit and lie back to back from 0.
  ASSERT_EQ(mxm::Read32(&builtin[mxm::PatternCount]), 36u);
  ASSERT_EQ(builtin[mxm::OrderTable + 5], 5);
  uint32_t first = SampleRecord(builtin, 1, 0), second = SampleRecord(builtin, 2, 0);
  ASSERT_EQ(mxm::Read24(&builtin[first + mxm::SmpStart]), 0u);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Edit edit;
    bool valid;
    const char* reason;  // the validator's, which the reader repeats
  } cases[] = {
      {"pattern count above 256", [](auto& i) { mxm::Write32(&i[mxm::PatternCount], 300); }, false,
       "300 patterns, at most 256"},
      {"a broken pattern no order plays",
       [](auto& i) {
         i[mxm::OrderTable + 5] = 4;
         mxm::Write32(&i[mxm::PatternOffsets + 4 * 5], uint32_t(i.size()) + 100);
       },
       false, "pattern 5 at"},
      {"a missing pattern below the count", [](auto& i) { mxm::Write32(&i[mxm::PatternCount], 37); },
       false, "pattern 36, below the pattern count 37, is missing"},
      {"an order past the pattern count", [](auto& i) { i[mxm::OrderTable + 3] = 36; }, false,
       "order 3 names pattern 36, past the pattern count 36"},
      {"two patterns on the same bytes",
       [](auto& i) {
         i[mxm::OrderTable + 5] = 4;
         mxm::Write32(&i[mxm::PatternOffsets + 4 * 5], mxm::Read32(&i[mxm::PatternOffsets + 4 * 4]));
       },
       false, "pattern 5 at"},
      {"two instruments on the same record",
       [](auto& i) { mxm::Write32(&i[mxm::InstrumentOffsets + 4], mxm::Read32(&i[mxm::InstrumentOffsets])); },
       false, "instrument 2's records share bytes with instrument 1's"},
      {"a sample on the values of the one before",
       [=](auto& i) { mxm::Write24(&i[second + mxm::SmpStart], 0); }, false,
       "begin before"},
      {"a well-formed pattern no order plays", [](auto& i) { i[mxm::OrderTable + 5] = 4; }, true, ""},
      // Empty samples end just before they start; the first one at 0 ends at 0xFFFFFF.
      {"an empty sample at 0",
       [=](auto& i) {
         mxm::Write24(&i[first + mxm::SmpEnd], 0xFFFFFF);
         mxm::Write24(&i[first + mxm::SmpLoopStart], 0);
         i[first + mxm::SmpMode] = 0;
       },
       true, ""},
      {"an empty sample after another",
       [=](auto& i) {
         uint32_t start = mxm::Read24(&i[second + mxm::SmpStart]);
         mxm::Write24(&i[second + mxm::SmpEnd], start - 1);
       },
       true, ""},
      {"ping-pong without a loop",
       [=](auto& i) { i[first + mxm::SmpMode] = mxm::ModePingPong; }, true, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = builtin;
    c.edit(image);
    ModuleProblem problem{};
    EXPECT_EQ(ValidateModule(image.data(), uint32_t(image.size()), &problem), c.valid) << c.what;
    mxm::ModuleModel module;
    std::string error;
    EXPECT_EQ(mxm::ReadMxm(image.data(), image.size(), module, error), c.valid) << c.what << ": " << error;
    if (!c.valid) {
      EXPECT_NE(std::string(problem.reason).find(c.reason), std::string::npos) << c.what << ": " << problem.reason;
      EXPECT_NE(error.find(problem.reason), std::string::npos) << c.what << ": " << error;
      continue;
    }
    std::vector<uint8_t> written, again;
    ASSERT_TRUE(mxm::WriteMxm(module, written, error)) << c.what << ": " << error;
    EXPECT_TRUE(ValidateModule(written.data(), uint32_t(written.size()), &problem)) << c.what << ": " << problem.reason;
    mxm::ModuleModel back;
    ASSERT_TRUE(mxm::ReadMxm(written.data(), written.size(), back, error)) << c.what << ": " << error;
    EXPECT_TRUE(back == module) << c.what;
    ASSERT_TRUE(mxm::WriteMxm(back, again, error)) << c.what;
    EXPECT_EQ(again, written) << c.what;
    std::vector<uint8_t> xm;
    mxm::ConversionLog log;
    EXPECT_TRUE(mxm::ExportXm(image.data(), image.size(), true, xm, log, error)) << c.what << ": " << error;
  }
}

TEST(MxmAgreement, TheBuiltinModuleWritesBackByteForByte) {
  std::vector<uint8_t> image = Builtin(), written;
  mxm::ModuleModel module;
  std::string error;
  ASSERT_TRUE(mxm::ReadMxm(image.data(), image.size(), module, error)) << error;
  ASSERT_TRUE(mxm::WriteMxm(module, written, error)) << error;
  EXPECT_EQ(written, image);
}

// The player counts an empty sample as the validator does, also the one at 0 whose end wraps to
// 0xFFFFFF: no values, so a note on it plays nothing.
TEST(MxmAgreement, ThePlayerCountsEmptySamplesAsTheValidatorDoes) {
  struct Case {
    uint32_t start, end;
    uint8_t mode;
    uint32_t values;
  } cases[] = {
      {0, 0xFFFFFF, 0, 0},                    {0, 0xFFFFFE, mxm::ModeSixteenBit, 0},
      {10, 9, 0, 0},                          {10, 8, mxm::ModeSixteenBit, 0},
      {0, 0, 0, 1},                           {4, 10, mxm::ModeSixteenBit, 4},
  };
  for (const Case& c : cases) {
    uint8_t record[mxm::SampleRecordBytes] = {};
    mxm::Write24(record + mxm::SmpStart, c.start);
    mxm::Write24(record + mxm::SmpEnd, c.end);
    record[mxm::SmpMode] = c.mode;
    EXPECT_EQ(SampleValues(record), c.values) << c.start << ".." << c.end;
  }
}

}  // namespace
