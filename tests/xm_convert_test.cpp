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
// and a whole cell, and one instrument of two samples.
std::vector<uint8_t> SmallXm() {
  Bytes x;
  x.Text("Extended Module: ", 17);
  x.Text("test", 20);
  x.U8(0x1A);
  x.Text("hand", 20);
  x.U16(0x0104);
  x.U32(276);
  x.U16(3), x.U16(1), x.U16(2), x.U16(1), x.U16(1), x.U16(1), x.U16(6), x.U16(140);
  x.U8(0), x.U8(0), x.U8(1), x.Zeros(253);
  // Pattern 0: header length 9, packing 0, 2 rows.
  Bytes p;
  p.U8(0x80 | 0x01 | 0x02 | 0x08 | 0x10), p.U8(49), p.U8(1), p.U8(0x0E), p.U8(0xD3);  // C-4 01 .. ED3
  p.U8(0x80 | 0x04), p.U8(0x50);                                                      // volume 64
  p.U8(97), p.U8(0), p.U8(0), p.U8(0x0F), p.U8(0x07);                                 // whole cell
  p.U8(0x80);
  x.U32(9), x.U8(0), x.U16(2), x.U16(uint32_t(p.b.size()));
  x.b.insert(x.b.end(), p.b.begin(), p.b.end());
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
      {"old version", 58, 0x03, "version"},
      {"33 channels", 68, 33, "channels"},
      {"no orders", 64, 0, "song length"},
      {"cut in the pattern data", 336 + 9 + 5, -1, "pattern 0"},
      {"cut in an instrument", 400, -1, "instrument 1"},
      {"ADPCM sample", 336 + 9 + 13 + 263 + 17, 0xAD, "ADPCM"},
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
      {"E parameter over 15",
       [](mxm::ModuleModel& m) {
         m.patterns[0].events[0].effect = mxm::ExtendedEffectBase + 0xC;
         m.patterns[0].events[0].parameter = 0x21;
       },
       "low digit"},
      {"vibrato waveform 4", [](mxm::ModuleModel& m) { m.instruments[1].vibratoWaveform = 4; }, "waveform"},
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
