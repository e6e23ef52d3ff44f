// Small hand-made MXM images for the player's tests: a header, instruments with their sample
// records, packed patterns and the sample data, laid out in that order.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "music/mxm_format.h"

namespace testmxm {

constexpr int None = -1;

// One channel event; fields left at None are not written.
struct Event {
  int row, channel;
  int note = None, instrument = None, volume = None, effect = None, param = 0;
};

// An extended effect Ex with parameter y, as MXM codes it.
constexpr int Extended(int x) { return mxm::ExtendedEffectBase + x; }

struct Pattern {
  uint32_t rows = 64;
  std::vector<Event> events;  // in row order, channels increasing within a row
};

struct Sample {
  std::vector<int16_t> values;  // 8-bit samples use the low byte
  bool sixteen = false;
  bool looped = false, pingPong = false;
  uint32_t loopStart = 0;  // in values from the sample's start
  uint8_t volume = 64, panning = 128;
  int16_t relativePitch = 0;
};

struct Instrument {
  std::vector<Sample> samples;
  uint8_t keyMap[96] = {};
  uint16_t fadeOut = 0;
  uint8_t vibratoWaveform = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  // Envelopes as (ticks to the next point, value) pairs; empty means none.
  std::vector<std::pair<uint16_t, uint16_t>> volumeEnvelope, panningEnvelope;
  uint8_t volumeSustain = 255, volumeLoopStart = 0, volumeLoopEnd = 255;
  uint8_t panningSustain = 255, panningLoopStart = 0, panningLoopEnd = 255;
};

struct Module {
  uint32_t channels = 4;
  uint8_t speed = 6, tempo = 125, flags = mxm::FlagLinearFrequencies;
  uint32_t restart = 0;
  uint32_t minimumPeriod = 1, maximumPeriod = 31999;
  std::vector<uint8_t> orders = {0};
  std::vector<Pattern> patterns = {Pattern{}};
  std::vector<Instrument> instruments;
  bool deltaCode = false;
};

inline void Put32(std::vector<uint8_t>& image, uint32_t at, uint32_t v) { mxm::Write32(&image[at], v); }

inline void PutEnvelope(std::vector<uint8_t>& image, uint32_t at,
                        const std::vector<std::pair<uint16_t, uint16_t>>& points, uint8_t sustain,
                        uint8_t loopStart, uint8_t loopEnd, uint16_t noneValue) {
  if (points.empty()) {
    image[at + mxm::EnvSustainPoint] = 255;
    image[at + mxm::EnvLoopEnd] = 255;
    mxm::Write16(&image[at + mxm::EnvPoints + 2], noneValue);
    return;
  }
  image[at + mxm::EnvLastPoint] = uint8_t(points.size() - 1);
  image[at + mxm::EnvSustainPoint] = sustain;
  image[at + mxm::EnvLoopStart] = loopStart;
  image[at + mxm::EnvLoopEnd] = loopEnd;
  for (size_t i = 0; i < points.size(); i++) {
    mxm::Write16(&image[at + mxm::EnvPoints + 4 * i], points[i].first);
    mxm::Write16(&image[at + mxm::EnvPoints + 4 * i + 2], points[i].second);
  }
}

inline std::vector<uint8_t> PackPattern(const Pattern& pattern) {
  std::vector<uint8_t> bytes(4);
  mxm::Write32(bytes.data(), pattern.rows);
  size_t next = 0;
  for (uint32_t row = 0; row < pattern.rows; row++) {
    for (; next < pattern.events.size() && pattern.events[next].row == int(row); next++) {
      const Event& e = pattern.events[next];
      uint8_t header = uint8_t(e.channel);
      bool noteField = e.note != None || e.instrument != None;
      if (noteField) header |= mxm::EventNoteInstrument;
      if (e.volume != None) header |= mxm::EventVolume;
      if (e.effect != None) header |= mxm::EventEffect;
      bytes.push_back(header);
      if (noteField) {
        bytes.push_back(uint8_t(e.note == None ? 0 : e.note));
        bytes.push_back(uint8_t(e.instrument == None ? 0 : e.instrument));
      }
      if (e.volume != None) bytes.push_back(uint8_t(e.volume));
      if (e.effect != None) {
        bytes.push_back(uint8_t(e.effect));
        bytes.push_back(uint8_t(e.param));
      }
    }
    bytes.push_back(0);
  }
  return bytes;
}

inline std::vector<uint8_t> Build(const Module& m) {
  std::vector<uint8_t> image(mxm::HeaderBytes);
  std::memcpy(image.data(), "MXM", 4);
  Put32(image, mxm::OrderCount, uint32_t(m.orders.size()));
  Put32(image, mxm::RestartOrder, m.restart);
  Put32(image, mxm::ChannelCount, m.channels);
  Put32(image, mxm::PatternCount, uint32_t(m.patterns.size()));
  Put32(image, mxm::InstrumentCount, uint32_t(m.instruments.size()));
  image[mxm::InitialSpeed] = m.speed;
  image[mxm::InitialTempo] = m.tempo;
  image[mxm::Flags] = uint8_t(m.flags | (m.deltaCode ? mxm::FlagDeltaCoded : 0));
  Put32(image, mxm::MinimumPeriod, m.minimumPeriod);
  Put32(image, mxm::MaximumPeriod, m.maximumPeriod);
  for (int c = 0; c < 32; c++) image[mxm::ChannelPanning + c] = 128;
  for (size_t o = 0; o < m.orders.size(); o++) image[mxm::OrderTable + o] = m.orders[o];

  // Sample data: all 8-bit samples first, then the 16-bit ones.
  std::vector<uint8_t> data8, data16;
  struct Placed { uint32_t start, loop, end; };
  std::vector<std::vector<Placed>> placed(m.instruments.size());
  for (int pass = 0; pass < 2; pass++)
    for (size_t i = 0; i < m.instruments.size(); i++) {
      placed[i].resize(m.instruments[i].samples.size());
      for (size_t s = 0; s < m.instruments[i].samples.size(); s++) {
        const Sample& sample = m.instruments[i].samples[s];
        if (sample.sixteen != (pass == 1)) continue;
        std::vector<uint8_t>& data = pass ? data16 : data8;
        uint32_t width = pass ? 2 : 1;
        uint32_t start = uint32_t(data.size());
        for (int16_t v : sample.values) {
          data.push_back(uint8_t(v));
          if (pass) data.push_back(uint8_t(uint16_t(v) >> 8));
        }
        uint32_t count = uint32_t(sample.values.size());
        placed[i][s] = {start, start + sample.loopStart * width, start + (count - 1) * width};
      }
    }
  uint32_t bytes8 = uint32_t(data8.size());
  for (size_t i = 0; i < m.instruments.size(); i++)
    for (size_t s = 0; s < m.instruments[i].samples.size(); s++)
      if (m.instruments[i].samples[s].sixteen) {
        placed[i][s].start += bytes8;
        placed[i][s].loop += bytes8;
        placed[i][s].end += bytes8;
      }

  for (size_t i = 0; i < m.instruments.size(); i++) {
    const Instrument& ins = m.instruments[i];
    uint32_t at = uint32_t(image.size());
    Put32(image, uint32_t(mxm::InstrumentOffsets + 4 * i), at);
    image.resize(at + mxm::InstrumentBytes + mxm::SampleRecordBytes * ins.samples.size());
    Put32(image, at + mxm::InsSampleCount, uint32_t(ins.samples.size()));
    std::memcpy(&image[at + mxm::InsKeyMap], ins.keyMap, 96);
    mxm::Write16(&image[at + mxm::InsFadeOut], ins.fadeOut);
    image[at + mxm::InsVibratoWaveform] = ins.vibratoWaveform;
    image[at + mxm::InsVibratoSweep] = ins.vibratoSweep;
    image[at + mxm::InsVibratoDepth] = ins.vibratoDepth;
    image[at + mxm::InsVibratoRate] = ins.vibratoRate;
    PutEnvelope(image, at + mxm::InsVolumeEnvelope, ins.volumeEnvelope, ins.volumeSustain,
                ins.volumeLoopStart, ins.volumeLoopEnd, 64);
    PutEnvelope(image, at + mxm::InsPanningEnvelope, ins.panningEnvelope, ins.panningSustain,
                ins.panningLoopStart, ins.panningLoopEnd, 32);
    for (size_t s = 0; s < ins.samples.size(); s++) {
      const Sample& sample = ins.samples[s];
      uint8_t* record = &image[at + mxm::InstrumentBytes + mxm::SampleRecordBytes * s];
      mxm::Write24(record + mxm::SmpStart, placed[i][s].start);
      mxm::Write24(record + mxm::SmpLoopStart, sample.looped ? placed[i][s].loop : 0);
      mxm::Write24(record + mxm::SmpEnd, placed[i][s].end);
      record[mxm::SmpMode] = uint8_t((sample.sixteen ? mxm::ModeSixteenBit : 0) |
                                     (sample.looped ? mxm::ModeLooped : 0) |
                                     (sample.pingPong ? mxm::ModePingPong : 0));
      record[mxm::SmpVolume] = sample.volume;
      record[mxm::SmpPanning] = sample.panning;
      mxm::Write16(record + mxm::SmpRelativePitch, uint16_t(sample.relativePitch));
    }
  }
  for (size_t p = 0; p < m.patterns.size(); p++) {
    Put32(image, uint32_t(mxm::PatternOffsets + 4 * p), uint32_t(image.size()));
    std::vector<uint8_t> bytes = PackPattern(m.patterns[p]);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  Put32(image, mxm::SampleDataOffset, uint32_t(image.size()));
  Put32(image, mxm::SampleBytes8, bytes8);
  Put32(image, mxm::SampleValues16, uint32_t(data16.size() / 2));
  if (m.deltaCode) {
    uint8_t previous8 = 0;
    for (uint8_t& v : data8) {
      uint8_t value = v;
      v = uint8_t(value - previous8);
      previous8 = value;
    }
    uint16_t previous16 = 0;
    for (size_t k = 0; k + 1 < data16.size(); k += 2) {
      uint16_t value = uint16_t(data16[k] | data16[k + 1] << 8);
      uint16_t delta = uint16_t(value - previous16);
      previous16 = value;
      data16[k] = uint8_t(delta);
      data16[k + 1] = uint8_t(delta >> 8);
    }
  }
  image.insert(image.end(), data8.begin(), data8.end());
  image.insert(image.end(), data16.begin(), data16.end());
  return image;
}

}  // namespace testmxm
