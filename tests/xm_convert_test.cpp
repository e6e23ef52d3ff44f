// The XM reader and writer: a small XM file laid out by hand from the format's description is
// read field by field; broken files are refused with a reason; what MXM or XM cannot hold is
// named; and MXM -> XM -> MXM gives back the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"

namespace {

struct Bytes {
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(uint8_t(v)); }
  void U16(uint32_t v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void Text(const char* t, size_t n) {
    for (size_t i = 0; i < n; i++) U8(i < std::strlen(t) ? uint8_t(t[i]) : 0);
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
};

// Two channels, orders 0 0 1 (pattern 1 not stored), one 2-row pattern with a packed cell
// and a whole cell, and one instrument of two samples. Version 0x0104 keeps the pattern first,
// then the instrument's headers and its samples' data; 0x0103 and 0x0102 the instrument's
// headers, the pattern, then the data; 0x0102 has 8-byte pattern headers with the row count
// in a byte, less one.
std::vector<uint8_t> SmallXm(uint16_t version = 0x0104) {
  Bytes x;
  x.Text("Extended Module: ", 17);
  x.Text("test", 20);
  x.U8(0x1A);
  x.Text("hand", 20);
  x.U16(version);
  x.U32(276);
  x.U16(3), x.U16(1), x.U16(2), x.U16(1), x.U16(1), x.U16(1), x.U16(6), x.U16(140);
  x.U8(0), x.U8(0), x.U8(1), x.Zeros(253);
  // Pattern 0: header length 9, packing 0, 2 rows.
  Bytes p;
  p.U8(0x80 | 0x01 | 0x02 | 0x08 | 0x10), p.U8(49), p.U8(1), p.U8(0x0E), p.U8(0xD3);  // C-4 01 .. ED3
  p.U8(0x80 | 0x04), p.U8(0x50);                                                      // volume 64
  p.U8(97), p.U8(0), p.U8(0), p.U8(0x0F), p.U8(0x07);                                 // whole cell
  p.U8(0x80);
  Bytes pattern;
  if (version == 0x0102)
    pattern.U32(8), pattern.U8(0), pattern.U8(2 - 1), pattern.U16(uint32_t(p.b.size()));
  else
    pattern.U32(9), pattern.U8(0), pattern.U16(2), pattern.U16(uint32_t(p.b.size()));
  pattern.b.insert(pattern.b.end(), p.b.begin(), p.b.end());
  if (version == 0x0104) x.b.insert(x.b.end(), pattern.b.begin(), pattern.b.end());
  // Instrument 1: 263-byte header.
  size_t start = x.b.size();
  x.U32(263), x.Text("ins", 22), x.U8(0), x.U16(2);
  x.U32(40);
  for (int n = 0; n < 96; n++) x.U8(n < 48 ? 0 : 1);
  const uint16_t volume[4][2] = {{0, 64}, {66, 45}, {187, 25}, {324, 0}};
  for (int i = 0; i < 12; i++) x.U16(i < 4 ? volume[i][0] : 0), x.U16(i < 4 ? volume[i][1] : 0);
  for (int i = 0; i < 12; i++) x.U16(0), x.U16(0);
  x.U8(4), x.U8(0);                 // volume points, panning points
  x.U8(1), x.U8(1), x.U8(2);        // volume sustain, loop start, loop end
  x.U8(0), x.U8(0), x.U8(0);        // panning
  x.U8(1 | 2 | 4), x.U8(0);         // volume on + sustain + loop; panning off
  x.U8(2), x.U8(3), x.U8(4), x.U8(5);  // vibrato: ramp down, sweep, depth, rate
  x.U16(0x123);
  x.b.resize(start + 263, 0);
  // Sample 0: 8-bit, 4 bytes, ping-pong loop over the last 2; sample 1: 16-bit, 3 values.
  x.U32(4), x.U32(2), x.U32(2), x.U8(40), x.U8(uint8_t(-16)), x.U8(2), x.U8(100), x.U8(uint8_t(-3)),
      x.U8(0), x.Text("", 22);
  x.U32(6), x.U32(0), x.U32(6), x.U8(64), x.U8(5), x.U8(0x10 | 1), x.U8(128), x.U8(12), x.U8(0),
      x.Text("", 22);
  if (version != 0x0104) x.b.insert(x.b.end(), pattern.b.begin(), pattern.b.end());
  for (int d : {10, 5, -20, 1}) x.U8(uint8_t(int8_t(d)));  // values 10 15 -5 -4
  for (int d : {1000, -3000, 32767}) x.U16(uint16_t(int16_t(d)));  // 1000 -2000 30767
  return x.b;
}

TEST(XmReader, ReadsEveryFieldOfAHandMadeFile) {
  std::vector<uint8_t> file = SmallXm();
  mxm::ModuleModel m;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << error;
  EXPECT_TRUE(log.losses.empty()) << log.losses.front();
  EXPECT_EQ(m.channels, 2u);
  EXPECT_EQ(m.orders, (std::vector<uint8_t>{0, 0, 1}));
  EXPECT_EQ(m.restartOrder, 1u);
  EXPECT_EQ(m.speed, 6);
  EXPECT_EQ(m.tempo, 140);
  EXPECT_EQ(m.flags, mxm::FlagLinearFrequencies | mxm::FlagDeltaCoded);
  EXPECT_EQ(m.minimumPeriod, 1u);  // FastTracker II's bounds of slides
  EXPECT_EQ(m.maximumPeriod, 31999u);
  ASSERT_EQ(m.patterns.size(), 2u) << "order 1 names a pattern the file lacks: it is added empty";
  EXPECT_EQ(m.patterns[1].rows, 64u);
  EXPECT_TRUE(m.patterns[1].events.empty());

  const std::vector<mxm::EventModel>& e = m.patterns[0].events;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].fields, mxm::EventNoteInstrument | mxm::EventEffect);
  EXPECT_EQ(e[0].note, 49);
  EXPECT_EQ(e[0].instrument, 1);
  EXPECT_EQ(e[0].effect, mxm::ExtendedEffectBase + 0xD);  // ED3: note delay
  EXPECT_EQ(e[0].parameter, 3);
  EXPECT_EQ(e[1].channel, 1);
  EXPECT_EQ(e[1].fields, mxm::EventVolume);
  EXPECT_EQ(e[1].volume, 0x50);
  EXPECT_EQ(e[2].row, 1u);
  EXPECT_EQ(e[2].fields, mxm::EventNoteInstrument | mxm::EventEffect);
  EXPECT_EQ(e[2].note, mxm::NoteKeyOff);
  EXPECT_EQ(e[2].effect, 0x0F);

  ASSERT_EQ(m.instruments.size(), 1u);
  const mxm::InstrumentModel& ins = m.instruments[0];
  EXPECT_EQ(ins.keyMap[47], 0);
  EXPECT_EQ(ins.keyMap[48], 1);
  EXPECT_EQ(ins.fadeOut, 0x123);
  EXPECT_EQ(ins.vibratoWaveform, mxm::VibratoRampDown);
  EXPECT_EQ(ins.vibratoSweep, 3);
  // Absolute positions 0, 66, 187, 324 become ticks to the next point.
  const mxm::Envelope& v = ins.volumeEnvelope;
  EXPECT_EQ(v.lastPoint, 3);
  EXPECT_EQ(v.sustainPoint, 1);
  EXPECT_EQ(v.loopStart, 1);
  EXPECT_EQ(v.loopEnd, 2);
  const uint16_t ticks[4] = {66, 121, 137, 0}, values[4] = {64, 45, 25, 0};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(v.ticks[i], ticks[i]) << i;
    EXPECT_EQ(v.value[i], values[i]) << i;
  }
  EXPECT_EQ(ins.panningEnvelope.lastPoint, 0);
  EXPECT_EQ(ins.panningEnvelope.value[0], 32);
  EXPECT_EQ(ins.panningEnvelope.sustainPoint, mxm::EnvNone);

  ASSERT_EQ(ins.samples.size(), 2u);
  const mxm::SampleModel& s0 = ins.samples[0];
  EXPECT_EQ(s0.values, (std::vector<int16_t>{10, 15, -5, -4}));
  EXPECT_TRUE(s0.looped && s0.pingPong);
  EXPECT_EQ(s0.loopStartValue, 2u);
  EXPECT_EQ(s0.volume, 40);
  EXPECT_EQ(s0.panning, 100);
  EXPECT_EQ(s0.relativePitch, -3 * 256 - 16 * 2);  // relative note -3, finetune -16/128
  const mxm::SampleModel& s1 = ins.samples[1];
  EXPECT_TRUE(s1.sixteenBit);
  EXPECT_EQ(s1.values, (std::vector<int16_t>{1000, -2000, 30767}));
  EXPECT_TRUE(s1.looped && !s1.pingPong);
  EXPECT_EQ(s1.loopStartValue, 0u);
  EXPECT_EQ(s1.relativePitch, 12 * 256 + 5 * 2);

  // The image it makes is valid, and its samples are one running sum over each part.
  std::vector<uint8_t> image;
  ASSERT_TRUE(mxm::ImportXm(file.data(), file.size(), false, image, log, error)) << error;
  ModuleProblem problem;
  EXPECT_TRUE(ValidateModule(image.data(), uint32_t(image.size()), &problem)) << problem.reason;
  const uint8_t* block = image.data() + mxm::Read32(&image[mxm::SampleDataOffset]);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleBytes8]), 4u);
  EXPECT_EQ(mxm::Read32(&image[mxm::SampleValues16]), 3u);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{10, 5, uint8_t(-20), 1}));
  EXPECT_EQ(mxm::Read16(block + 4), 1000u);
  EXPECT_EQ(mxm::Read16(block + 6), uint16_t(-3000));
}

// FastTracker II has 128 instruments, those past the file's count empty: the patterns'
// numbers past the count become instruments without samples, not numbers MXM would ignore.
TEST(XmReader, InstrumentNumbersPastTheCountAreEmptyInstruments) {
  std::vector<uint8_t> file = SmallXm();
  ASSERT_EQ(file[60 + 276 + 9 + 2], 1);  // the first cell's instrument
  file[60 + 276 + 9 + 2] = 3;
  mxm::ModuleModel m;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << error;
  EXPECT_TRUE(log.losses.empty());
  ASSERT_EQ(m.instruments.size(), 3u);
  EXPECT_EQ(m.instruments[0].samples.size(), 2u);
  for (int i : {1, 2}) {
    EXPECT_TRUE(m.instruments[size_t(i)].samples.empty()) << i;
    EXPECT_EQ(m.instruments[size_t(i)].volumeEnvelope.lastPoint, 0) << i;
  }
  // The song title carries other period bounds than FastTracker II's.
  std::memcpy(&file[17], "periods 107 438272\0\0", 20);
  ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << error;
  EXPECT_EQ(m.minimumPeriod, 107u);
  EXPECT_EQ(m.maximumPeriod, 438272u);
}

TEST(XmReader, RefusesBrokenFiles) {
  struct Case {
    const char* what;
    size_t at;      // byte to change (or, with cut, the length to keep)
    int value;      // -1: cut the file at `at`
    const char* reason;
  };
  const Case cases[] = {
      {"not XM", 0, 'X', "not an XM file"},
      {"version 0x0101", 58, 0x01, "version"},
      {"version 0x0105", 58, 0x05, "version"},
      {"cut in the order table", 81, -1, "order table"},
      {"pattern packing type", 336 + 4, 1, "packing type"},
      {"33 channels", 68, 33, "channels"},
      {"no orders", 64, 0, "song length"},
      {"16-bit sample marked ADPCM", 336 + 9 + 13 + 263 + 40 + 17, 0xAD, "ADPCM"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = SmallXm();
    if (c.value < 0) file.resize(c.at);
    else file[c.at] = uint8_t(c.value);
    mxm::ModuleModel m;
    mxm::ConversionLog log;
    std::string error;
    EXPECT_FALSE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// The layouts FastTracker II 2.0x wrote hold the same module as version 0x0104.
TEST(XmReader, ReadsTheOlderVersionsAsTheSameModule) {
  std::vector<uint8_t> current = SmallXm(), expected;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ImportXm(current.data(), current.size(), false, expected, log, error)) << error;
  for (int v : {0x0102, 0x0103}) {
    uint16_t version = uint16_t(v);
    std::vector<uint8_t> file = SmallXm(version), image;
    ASSERT_NE(file, current);
    log = {};
    ASSERT_TRUE(mxm::ImportXm(file.data(), file.size(), false, image, log, error)) << version << ": " << error;
    EXPECT_TRUE(log.damage.empty()) << version << ": " << log.damage;
    EXPECT_EQ(image, expected) << std::hex << version;
  }
}

// A file that ends early is read up to its end: what is missing is empty or silent, said once
// in log.damage (no further losses for it), and the image still exports exactly.
TEST(XmReader, ReadsAFileCutShortUpToItsEnd) {
  const size_t sample1Data = 336 + 9 + 13 + 263 + 80 + 4;
  struct Case {
    const char* what;
    size_t keep;
    const char* inside;
    uint32_t rows;
    size_t events, samples;
    std::vector<int16_t> lastSample;
  };
  const Case cases[] = {
      {"in the pattern's packed data", 336 + 9 + 5, "pattern 0's packed data", 2, 1, 0, {}},
      {"in the pattern's header", 336 + 4, "pattern 0's header", 64, 0, 0, {}},
      {"in the instrument's header", 400, "instrument 1's header", 2, 3, 0, {}},
      {"in the second sample header", 336 + 9 + 13 + 263 + 50, "sample 1's header", 2, 3, 2, {0}},
      {"in the second sample's data", sample1Data + 5, "sample 1's data", 2, 3, 2, {1000, -2000}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = SmallXm();
    ASSERT_LT(c.keep, file.size());
    file.resize(c.keep);
    mxm::ModuleModel m;
    mxm::ConversionLog log;
    std::string error;
    ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << c.what << ": " << error;
    EXPECT_NE(log.damage.find(c.inside), std::string::npos) << c.what << ": " << log.damage;
    EXPECT_TRUE(log.losses.empty()) << c.what << ": " << log.losses.front();
    ASSERT_EQ(m.patterns.size(), 2u) << c.what;
    EXPECT_EQ(m.patterns[0].rows, c.rows) << c.what;
    EXPECT_EQ(m.patterns[0].events.size(), c.events) << c.what;
    ASSERT_EQ(m.instruments.size(), 1u) << c.what;
    ASSERT_EQ(m.instruments[0].samples.size(), c.samples) << c.what;
    if (c.samples) {
      EXPECT_EQ(m.instruments[0].samples[1].values, c.lastSample) << c.what;
      EXPECT_EQ(m.instruments[0].samples[0].values.size(), c.lastSample.size() > 1 ? 4u : 1u) << c.what;
    }
    std::vector<uint8_t> image, xm;
    EXPECT_FALSE(mxm::ImportXm(file.data(), file.size(), false, image, log, error)) << c.what;
    EXPECT_NE(error.find("cut short"), std::string::npos) << c.what << ": " << error;
    log = {};
    ASSERT_TRUE(mxm::ImportXm(file.data(), file.size(), true, image, log, error)) << c.what << ": " << error;
    ModuleProblem problem;
    EXPECT_TRUE(ValidateModule(image.data(), uint32_t(image.size()), &problem)) << c.what << ": " << problem.reason;
    mxm::ConversionLog back;
    EXPECT_TRUE(mxm::ExportXm(image.data(), image.size(), false, xm, back, error)) << c.what << ": " << error;
  }
}

// Packed data that ends before the pattern's last row leaves the rows after it empty; the
// file is whole, so nothing is lost.
TEST(XmReader, PatternDataEndingBeforeItsLastRowLeavesTheRestEmpty) {
  std::vector<uint8_t> file = SmallXm();
  ASSERT_EQ(mxm::Read16(&file[336 + 7]), 13u);
  mxm::Write16(&file[336 + 7], 7);  // row 0's two cells only
  file.erase(file.begin() + 336 + 9 + 7, file.begin() + 336 + 9 + 13);
  mxm::ModuleModel m;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ReadXm(file.data(), file.size(), m, log, error)) << error;
  EXPECT_TRUE(log.damage.empty());
  EXPECT_TRUE(log.losses.empty());
  EXPECT_EQ(m.patterns[0].rows, 2u);
  ASSERT_EQ(m.patterns[0].events.size(), 2u);
  EXPECT_EQ(m.patterns[0].events[1].row, 0u);
  EXPECT_EQ(m.instruments[0].samples[1].values, (std::vector<int16_t>{1000, -2000, 30767}));
}

// SmallXm with its first sample (8-bit, 4 values, looped from 2) replaced by `values` values
// stored as given: delta-coded bytes, or an ADPCM table and packed indices.
std::vector<uint8_t> WithFirstSample(uint32_t values, const std::vector<uint8_t>& stored, bool adpcm) {
  std::vector<uint8_t> file = SmallXm();
  const size_t header = 336 + 9 + 13 + 263, data = header + 80;
  mxm::Write32(&file[header], values);
  mxm::Write32(&file[header + 8], values - 2);  // the loop runs to the end
  if (adpcm) file[header + 17] = 0xAD;
  file.erase(file.begin() + data, file.begin() + data + 4);
  file.insert(file.begin() + data, stored.begin(), stored.end());
  return file;
}

// ModPlug's 4-bit ADPCM: a table of 16 signed steps, then two indices a byte, the low one first.
// The packed sample must read as the plain 8-bit sample of the same values.
TEST(XmReader, DecodesAdpcmSamplesAsTheirPlainOriginal) {
  // Steps 10, 5, -20, 1 at indices 0..3: values 10 15 -5 -4, SmallXm's own first sample.
  std::vector<uint8_t> table = {10, 5, uint8_t(-20), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> packed = table;
  packed.push_back(0x10), packed.push_back(0x32);
  std::vector<uint8_t> plain = SmallXm(), adpcm = WithFirstSample(4, packed, true);
  std::vector<uint8_t> expected, image;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ImportXm(plain.data(), plain.size(), false, expected, log, error)) << error;
  ASSERT_TRUE(mxm::ImportXm(adpcm.data(), adpcm.size(), false, image, log, error)) << error;
  EXPECT_EQ(image, expected);

  // A longer one, of an odd count (the last byte's high half unused), with every step used and
  // values wrapping past -128 and 127 as 8-bit sums do.
  const uint32_t count = 1001;
  const int8_t steps[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, 127};
  packed.assign(steps, steps + 16);
  std::vector<uint8_t> deltas;
  uint32_t seed = 12345;
  uint8_t previous = 0, value = 0, pending = 0;
  for (uint32_t i = 0; i < count; i++) {
    seed = seed * 1103515245u + 12345u;
    uint8_t index = uint8_t((seed >> 16) & 15);
    if (i & 1) packed.push_back(uint8_t(pending | index << 4));
    else pending = index;
    value = uint8_t(value + uint8_t(steps[index]));
    deltas.push_back(uint8_t(value - previous));
    previous = value;
  }
  packed.push_back(pending);
  ASSERT_EQ(packed.size(), 16u + (count + 1) / 2);
  plain = WithFirstSample(count, deltas, false);
  adpcm = WithFirstSample(count, packed, true);
  ASSERT_TRUE(mxm::ImportXm(plain.data(), plain.size(), false, expected, log, error)) << error;
  ASSERT_TRUE(mxm::ImportXm(adpcm.data(), adpcm.size(), false, image, log, error)) << error;
  EXPECT_EQ(image, expected);
  // Cut inside the packed indices, it keeps the values there are.
  adpcm.resize(adpcm.size() - 3 - 6);  // sample 1 (6 bytes) and the last 3 packed bytes
  mxm::ModuleModel m;
  log = {};
  ASSERT_TRUE(mxm::ReadXm(adpcm.data(), adpcm.size(), m, log, error)) << error;
  EXPECT_NE(log.damage.find("sample 0's data"), std::string::npos) << log.damage;
  EXPECT_EQ(m.instruments[0].samples[0].values.size(), count - 5);
}

TEST(XmReader, NamesWhatMxmCannotHold) {
  std::vector<uint8_t> file = SmallXm();
  const size_t sample0 = 336 + 9 + 13 + 263;
  mxm::Write32(&file[sample0 + 8], 1);  // loop of 1 value from 2: the last value is never heard
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  EXPECT_FALSE(mxm::ImportXm(file.data(), file.size(), false, image, log, error));
  EXPECT_NE(error.find("after the loop"), std::string::npos) << error;
  log = {};
  ASSERT_TRUE(mxm::ImportXm(file.data(), file.size(), true, image, log, error)) << error;
  ASSERT_EQ(log.losses.size(), 1u);
}

std::vector<uint8_t> BuiltinImage() { return std::vector<uint8_t>(MusicModule, MusicModule + MusicModuleBytes); }

TEST(XmWriter, BuiltinModuleComesBackByteForByte) {
  std::vector<uint8_t> image = BuiltinImage(), xm, again;
  mxm::ConversionLog log;
  std::string error;
  ASSERT_TRUE(mxm::ExportXm(image.data(), image.size(), false, xm, log, error)) << error;
  EXPECT_TRUE(log.losses.empty());
  ASSERT_TRUE(mxm::ImportXm(xm.data(), xm.size(), false, again, log, error)) << error;
  EXPECT_EQ(again, image);
}

// Each edit of the built-in module gives it something XM cannot hold.
TEST(XmWriter, RefusesWhatXmCannotHold) {
  struct Case {
    const char* what;
    void (*edit)(mxm::ModuleModel&);
    const char* reason;
  };
  const Case cases[] = {
      {"channel panning", [](mxm::ModuleModel& m) { m.channelPanning[3] = 0; }, "panning"},
      {"flag bit 1", [](mxm::ModuleModel& m) { m.flags |= mxm::FlagKeepChannelPanning; }, "flag bit 1"},
      {"period bounds too long for the song title",
       [](mxm::ModuleModel& m) {
         m.minimumPeriod = 1000000;
         m.maximumPeriod = 2000000000;
       },
       "period bounds"},
      {"instrument past the count",
       [](mxm::ModuleModel& m) {
         mxm::EventModel& e = m.patterns[0].events[0];
         e.fields |= mxm::EventNoteInstrument;
         e.note = 49;
         e.instrument = uint8_t(m.instruments.size() + 1);
       },
       "past the count"},
      {"odd relative pitch", [](mxm::ModuleModel& m) { m.instruments[0].samples[0].relativePitch = 3; }, "odd"},
      {"ignored effect code", [](mxm::ModuleModel& m) { m.patterns[0].events[0].effect = 0x40; }, "ignored"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> builtin = BuiltinImage(), image, xm;
    mxm::ModuleModel m;
    std::string error;
    ASSERT_TRUE(mxm::ReadMxm(builtin.data(), builtin.size(), m, error)) << error;
    c.edit(m);
    ASSERT_TRUE(mxm::WriteMxm(m, image, error)) << error;
    mxm::ConversionLog log;
    EXPECT_FALSE(mxm::ExportXm(image.data(), image.size(), false, xm, log, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    log = {};
    EXPECT_TRUE(mxm::ExportXm(image.data(), image.size(), true, xm, log, error)) << c.what << ": " << error;
    EXPECT_FALSE(log.losses.empty()) << c.what;
  }
}

// Tables that break a rule of MXM make no image at all (so no XM either): the writer checks what
// it wrote as the player would.
TEST(MxmWriter, RefusesTablesNoValidImageHolds) {
  struct Case {
    const char* what;
    void (*edit)(mxm::ModuleModel&);
    const char* reason;
  };
  const Case cases[] = {
      {"E parameter over 15",
       [](mxm::ModuleModel& m) {
         m.patterns[0].events[0].fields |= mxm::EventEffect;
         m.patterns[0].events[0].effect = mxm::ExtendedEffectBase + 0xC;
         m.patterns[0].events[0].parameter = 0x21;
       },
       "effect EC with parameter 33 above 15"},
      {"vibrato waveform 4", [](mxm::ModuleModel& m) { m.instruments[1].vibratoWaveform = 4; },
       "instrument 2: auto-vibrato waveform 4"},
      {"order past the patterns", [](mxm::ModuleModel& m) { m.orders[3] = uint8_t(m.patterns.size()); },
       "order 3 names pattern 36, past the pattern count 36"},
      {"speed 0", [](mxm::ModuleModel& m) { m.speed = 0; }, "speed is 0"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> builtin = BuiltinImage(), image;
    mxm::ModuleModel m;
    std::string error;
    ASSERT_TRUE(mxm::ReadMxm(builtin.data(), builtin.size(), m, error)) << error;
    c.edit(m);
    EXPECT_FALSE(mxm::WriteMxm(m, image, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(XmWriter, RefusesAnImageWithAGap) {
  std::vector<uint8_t> image = BuiltinImage(), xm;
  // Move the sample data one byte on: the layout has a gap the tools never write.
  uint32_t data = mxm::Read32(&image[mxm::SampleDataOffset]);
  image.insert(image.begin() + data, 0);
  mxm::Write32(&image[mxm::SampleDataOffset], data + 1);
  mxm::ConversionLog log;
  std::string error;
  EXPECT_FALSE(mxm::ExportXm(image.data(), image.size(), false, xm, log, error));
  EXPECT_NE(error.find("laid out"), std::string::npos) << error;
}

}  // namespace
