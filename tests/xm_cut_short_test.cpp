// XM files as they are found: a corpus module cut short inside a pattern, an instrument header
// and a sample is read up to its end (what is missing empty or silent, said once) and plays
// what is left; an XM module with 2 MiB of samples plays on a card made large enough, while
// `mxm import` refuses it, since an MXM module holds the card's 1 MiB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/card.h"
#include "module/module_file.h"
#include "module/render_wav.h"
#include "module/xm_reader.h"

namespace {

// Where the parts of a version 0x0104 file begin.
struct XmLayout {
  std::vector<size_t> patternData, patternBytes;        // each pattern's packed rows
  std::vector<size_t> instrument;                       // each instrument's header
  std::vector<std::vector<size_t>> sampleData, sampleBytes;
};

XmLayout Walk(const std::vector<uint8_t>& f) {
  XmLayout l;
  size_t at = 60 + mxm::Read32(&f[60]);
  for (uint32_t p = 0; p < mxm::Read16(&f[70]); p++) {
    l.patternData.push_back(at + mxm::Read32(&f[at]));
    l.patternBytes.push_back(mxm::Read16(&f[at + 7]));
    at = l.patternData.back() + l.patternBytes.back();
  }
  for (uint32_t i = 0; i < mxm::Read16(&f[72]); i++) {
    l.instrument.push_back(at);
    uint32_t samples = mxm::Read16(&f[at + 27]);
    at += mxm::Read32(&f[at]);
    std::vector<size_t> lengths;
    for (uint32_t s = 0; s < samples; s++, at += 40) lengths.push_back(mxm::Read32(&f[at]));
    l.sampleData.emplace_back();
    l.sampleBytes.push_back(lengths);
    for (size_t length : lengths) {
      l.sampleData.back().push_back(at);
      at += length;
    }
  }
  return l;
}

bool SameEvent(const mxm::EventModel& a, const mxm::EventModel& b) {
  return a.row == b.row && a.channel == b.channel && a.fields == b.fields && a.note == b.note &&
         a.instrument == b.instrument && a.volume == b.volume && a.effect == b.effect &&
         a.parameter == b.parameter;
}

bool SameSamples(const mxm::InstrumentModel& a, const mxm::InstrumentModel& b) {
  if (a.samples.size() != b.samples.size()) return false;
  for (size_t s = 0; s < a.samples.size(); s++)
    if (a.samples[s].values != b.samples[s].values) return false;
  return true;
}

double Loudness(const std::vector<int16_t>& stereo) {
  double sum = 0;
  for (int16_t v : stereo) sum += double(v) * double(v);
  return stereo.empty() ? 0.0 : sum / double(stereo.size());
}

TEST(XmCutShort, ACorpusModuleCutInsideEachPartPlaysWhatIsLeft) {
  const std::string path = std::string(PLONK_XM_TESTS) + "/openmpt/PatLoop-Various.xm";
  std::vector<uint8_t> whole;
  std::string error;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no XM test modules at " << PLONK_XM_TESTS;
  ASSERT_TRUE(mxm::ReadWholeFile(path.c_str(), whole, error)) << error;
  mxm::ModuleModel full;
  mxm::ConversionLog fullLog;
  ASSERT_TRUE(mxm::ReadXm(whole.data(), whole.size(), full, fullLog, error)) << error;
  XmLayout l = Walk(whole);
  ASSERT_EQ(l.patternData.size(), 8u);
  ASSERT_EQ(l.instrument.size(), 3u);
  ASSERT_GT(l.patternBytes[5], 20u);
  ASSERT_GT(l.sampleBytes[1][0], 1000u);

  struct Case {
    const char* what;
    size_t keep;
    const char* inside;
    size_t wholePatterns, wholeInstruments;  // read as in the whole file
    bool sounds;                             // something is left to play
    bool inSample;                           // instrument 2's sample keeps its first values
  };
  const Case cases[] = {
      {"inside pattern 5", l.patternData[5] + l.patternBytes[5] / 2, "pattern 5's packed data", 5, 0, false, false},
      {"inside instrument 2's header", l.instrument[1] + 100, "instrument 2's header", 8, 1, true, false},
      {"inside instrument 2's sample", l.sampleData[1][0] + 700, "instrument 2 sample 0's data", 8, 1, true, true},
  };
  std::vector<int16_t> fullSound;
  std::vector<uint8_t> fullImage;
  mxm::ConversionLog log;
  ASSERT_TRUE(mxm::ImportXm(whole.data(), whole.size(), false, fullImage, log, error)) << error;
  ASSERT_TRUE(RenderModule(fullImage, 44100, 44100 * 2, 0, fullSound, error)) << error;
  for (const Case& c : cases) {
    std::vector<uint8_t> file(whole.begin(), whole.begin() + long(c.keep));
    mxm::ModuleModel m;
    log = {};
    ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << c.what << ": " << error;
    EXPECT_NE(log.damage.find(c.inside), std::string::npos) << c.what << ": " << log.damage;
    EXPECT_EQ(log.losses.size(), fullLog.losses.size()) << c.what;
    ASSERT_EQ(m.patterns.size(), full.patterns.size()) << c.what;
    for (size_t p = 0; p < m.patterns.size(); p++) {
      const std::vector<mxm::EventModel>& got = m.patterns[p].events;
      const std::vector<mxm::EventModel>& want = full.patterns[p].events;
      bool same = got.size() == want.size();
      for (size_t e = 0; same && e < got.size(); e++) same = SameEvent(got[e], want[e]);
      if (p < c.wholePatterns) {
        EXPECT_TRUE(same) << c.what << ": pattern " << p;
      } else {
        // The cut pattern keeps the rows its data reached; those after it are empty.
        EXPECT_LT(got.size(), want.size()) << c.what << ": pattern " << p;
        for (size_t e = 0; e < got.size() && e < want.size(); e++)
          EXPECT_TRUE(SameEvent(got[e], want[e])) << c.what << ": pattern " << p << " event " << e;
      }
    }
    ASSERT_EQ(m.instruments.size(), 3u) << c.what;
    for (size_t i = 0; i < c.wholeInstruments; i++)
      EXPECT_TRUE(SameSamples(m.instruments[i], full.instruments[i])) << c.what << ": instrument " << i;
    if (c.inSample) {
      // The cut sample keeps the values before the cut.
      ASSERT_EQ(m.instruments[1].samples.size(), 1u) << c.what;
      const std::vector<int16_t>& cut = m.instruments[1].samples[0].values;
      const std::vector<int16_t>& all = full.instruments[1].samples[0].values;
      ASSERT_EQ(cut.size(), 700u) << c.what;
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), all.begin())) << c.what;
    } else {
      EXPECT_TRUE(m.instruments[1].samples.empty()) << c.what;
    }
    EXPECT_TRUE(m.instruments[2].samples.empty()) << c.what;

    // It plays as the whole module does with what is missing taken out.
    mxm::ModuleModel left = full;
    for (size_t p = c.wholePatterns; p < left.patterns.size(); p++) left.patterns[p] = m.patterns[p];
    for (size_t i = c.wholeInstruments; i < left.instruments.size(); i++) left.instruments[i] = m.instruments[i];
    std::vector<uint8_t> image, expectedImage;
    ASSERT_TRUE(mxm::WriteMxm(left, expectedImage, error)) << c.what << ": " << error;
    ASSERT_TRUE(mxm::ImportXm(file.data(), file.size(), true, image, log, error)) << c.what << ": " << error;
    std::vector<int16_t> sound, expected;
    ASSERT_TRUE(RenderModule(image, 44100, 44100 * 2, 0, sound, error)) << c.what << ": " << error;
    ASSERT_TRUE(RenderModule(expectedImage, 44100, 44100 * 2, 0, expected, error)) << c.what << ": " << error;
    EXPECT_TRUE(sound == expected) << c.what;
    if (c.sounds) {
      EXPECT_GT(Loudness(sound), 0.0) << c.what;
      EXPECT_NE(sound, fullSound) << c.what;
    } else {
      EXPECT_EQ(Loudness(sound), 0.0) << c.what;
    }
  }
}

// One instrument of two 8-bit samples of 1 MiB each (a loud square wave), played on row 0 of
// a one-pattern song, in version 0x0104's layout.
std::vector<uint8_t> TwoMebibyteXm() {
  std::vector<uint8_t> x;
  auto u8 = [&](uint32_t v) { x.push_back(uint8_t(v)); };
  auto u16 = [&](uint32_t v) { u8(v & 0xFF), u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto text = [&](const char* t, size_t n) {
    for (size_t i = 0; i < n; i++) u8(i < std::strlen(t) ? uint8_t(t[i]) : 0);
  };
  text("Extended Module: ", 17), text("large", 20), u8(0x1A), text("hand", 20), u16(0x0104), u32(276);
  u16(1), u16(0), u16(2), u16(1), u16(1), u16(1), u16(6), u16(125);
  x.resize(x.size() + 256, 0);
  // Pattern 0: 4 rows; C-4 of instrument 1 on row 0, channel 0, the rest empty.
  const uint8_t cells[] = {0x83, 49, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  u32(9), u8(0), u16(4), u16(sizeof cells);
  x.insert(x.end(), cells, cells + sizeof cells);
  size_t start = x.size();
  u32(263), text("big", 22), u8(0), u16(2), u32(40);
  x.resize(start + 263, 0);  // all notes to sample 0, no envelopes
  const uint32_t length = 1u << 20;
  for (int s = 0; s < 2; s++) {
    u32(length), u32(0), u32(0), u8(64), u8(0), u8(0), u8(128), u8(0), u8(0);
    text("", 22);
  }
  for (int s = 0; s < 2; s++)
    for (uint32_t v = 0; v < length; v++) {
      // Deltas of a square wave of period 64 between -100 and 100.
      uint32_t phase = v % 64;
      u8(v == 0 ? 100 : phase == 0 ? 200 : phase == 32 ? 56 : 0);
    }
  return x;
}

int RunTool(const std::string& command) { return std::system((command + " >out.txt 2>err.txt").c_str()); }

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(XmLargeSamples, PlaysOnALargerCardAndIsRefusedAsMxm) {
  std::vector<uint8_t> xm = TwoMebibyteXm();
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  // As an MXM module: refused with its reason.
  EXPECT_FALSE(mxm::ImportXm(xm.data(), xm.size(), true, image, log, error));
  EXPECT_NE(error.find("2097152 bytes of sample data, more than the card's 1 MiB"), std::string::npos) << error;
  // To be played: the image brings its 2 MiB, and the card grows to hold them.
  log = {};
  ASSERT_TRUE(mxm::ImportXm(xm.data(), xm.size(), false, image, log, error, mxm::XmSampleMemoryBytes)) << error;
  EXPECT_EQ(mxm::SampleBlockBytes(image), 2u << 20);
  std::vector<int16_t> sound;
  ASSERT_TRUE(RenderModule(image, 48000, 24000, 0, sound, error)) << error;
  EXPECT_GE(CardMemoryBytes, 2u << 20);
  EXPECT_GT(Loudness(sound), 1000.0);

  // The tools: `mxm render` plays it, `mxm import` refuses it, one line each.
  std::filesystem::path work = std::filesystem::temp_directory_path() /
                               ("xm_large_samples_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(work);
  {
    std::ofstream("large.xm", std::ios::binary).write(reinterpret_cast<const char*>(xm.data()), long(xm.size()));
  }
  const std::string mxmTool = PLONK_MXM;
  EXPECT_EQ(RunTool(mxmTool + " render large.xm large.wav --seconds 1"), 0) << Slurp("err.txt");
  EXPECT_EQ(Slurp("err.txt"), "");
  EXPECT_EQ(std::filesystem::file_size("large.wav"), 44u + 48000u * 4u);
  EXPECT_NE(RunTool(mxmTool + " import large.xm large.mxm"), 0);
  std::string says = Slurp("err.txt");
  EXPECT_NE(says.find("more than the card's 1 MiB: an MXM module cannot hold it"), std::string::npos) << says;
  EXPECT_FALSE(std::filesystem::exists("large.mxm"));
  std::filesystem::current_path(old);
  std::filesystem::remove_all(work);
}

// Past the most a module may bring, the image is refused with its reason.
TEST(XmLargeSamples, RefusesMoreThanTheLargestCard) {
  mxm::ModuleModel m;
  m.orders = {0};
  m.patterns.resize(1);
  m.instruments.resize(1);
  m.instruments[0].samples.resize(2);
  for (mxm::SampleModel& s : m.instruments[0].samples) s.values.assign(mxm::XmSampleMemoryBytes / 2 + 1, 0);
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_FALSE(mxm::WriteMxm(m, image, error, mxm::XmSampleMemoryBytes));
  EXPECT_NE(error.find("more than the 256 MiB a module may bring"), std::string::npos) << error;
  EXPECT_FALSE(CardReserveMemory(uint64_t(CardLargestMemoryBytes) + 1));
}

}  // namespace
