// WriteMxm: lays a module held as tables out as an MXM image in the one order the tools use
// (header, instruments with their samples, patterns, sample data), delta-coding the samples.
#include <cstdio>

#include "module/mxm_model.h"
#include "module/page_release.h"
#include "music/mxm_validate.h"

namespace mxm {

static bool Refuse(std::string& error, const char* format, unsigned a = 0, unsigned b = 0,
                   unsigned c = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c);
  error = text;
  return false;
}

static void WriteEnvelope(uint8_t* p, const Envelope& envelope) {
  p[EnvLastPoint] = envelope.lastPoint;
  p[EnvSustainPoint] = envelope.sustainPoint;
  p[EnvLoopStart] = envelope.loopStart;
  p[EnvLoopEnd] = envelope.loopEnd;
  for (int i = 0; i < EnvelopePoints; i++) {
    Write16(p + EnvPoints + 4 * i, envelope.ticks[i]);
    Write16(p + EnvPoints + 4 * i + 2, envelope.value[i]);
  }
}

static bool PackPattern(const ModuleModel& module, unsigned number, std::vector<uint8_t>& out,
                        std::string& error) {
  const PatternModel& pattern = module.patterns[number];
  if (pattern.rows == 0) return Refuse(error, "pattern %u has no rows", number);
  uint8_t count[4];
  Write32(count, pattern.rows);
  out.insert(out.end(), count, count + 4);
  size_t next = 0;
  for (uint32_t row = 0; row < pattern.rows; row++) {
    int lastChannel = -1;
    for (; next < pattern.events.size() && pattern.events[next].row == row; next++) {
      const EventModel& event = pattern.events[next];
      if (event.channel >= module.channels || int(event.channel) <= lastChannel)
        return Refuse(error, "pattern %u row %u: channel %u out of order or past the channel count",
                      number, row, event.channel);
      if (event.fields & ~(EventNoteInstrument | EventVolume | EventEffect))
        return Refuse(error, "pattern %u row %u: bad event fields on channel %u", number, row,
                      event.channel);
      if (event.channel == 0 && event.fields == 0)
        return Refuse(error, "pattern %u row %u: an empty event on channel 0 reads as the row's end",
                      number, row);
      lastChannel = event.channel;
      out.push_back(uint8_t(event.channel | event.fields));
      if (event.fields & EventNoteInstrument) {
        out.push_back(event.note);
        out.push_back(event.instrument);
      }
      if (event.fields & EventVolume) out.push_back(event.volume);
      if (event.fields & EventEffect) {
        out.push_back(event.effect);
        out.push_back(event.parameter);
      }
    }
    out.push_back(0);
  }
  if (next != pattern.events.size())
    return Refuse(error, "pattern %u: events out of row order or past its %u rows", number,
                  pattern.rows);
  return true;
}

namespace {

// While a released module is laid out, the values already written are given back a stretch at
// a time: the pages of a large sample's values go as the image's bytes arrive, so that the two
// are not held whole at once. Those values are never read again (the vector is emptied after),
// and the memory stays mapped, reading as zeros.
constexpr size_t ReleaseStretch = size_t(1) << 20;

// Lays the image out; `release`, when given, is the same module, whose samples' values are
// emptied as they are written.
bool LayOut(const ModuleModel& module, ModuleModel* release, std::vector<uint8_t>& image, std::string& error,
            uint32_t sampleMemory) {
  if (module.orders.empty() || module.orders.size() > unsigned(MaxOrders))
    return Refuse(error, "order count %u is not 1..256", unsigned(module.orders.size()));
  if (module.channels == 0 || module.channels > unsigned(MaxChannels))
    return Refuse(error, "channel count %u is not 1..32", module.channels);
  if (module.patterns.size() > unsigned(MaxPatterns))
    return Refuse(error, "%u patterns, at most 256", unsigned(module.patterns.size()));
  if (module.instruments.size() > unsigned(MaxInstruments))
    return Refuse(error, "%u instruments, at most 128", unsigned(module.instruments.size()));

  image.assign(HeaderBytes, 0);
  std::memcpy(image.data() + Magic, "MXM", 4);
  Write32(&image[OrderCount], uint32_t(module.orders.size()));
  Write32(&image[RestartOrder], module.restartOrder);
  Write32(&image[ChannelCount], module.channels);
  Write32(&image[PatternCount], uint32_t(module.patterns.size()));
  Write32(&image[InstrumentCount], uint32_t(module.instruments.size()));
  image[InitialSpeed] = module.speed;
  image[InitialTempo] = module.tempo;
  image[Flags] = module.flags;
  Write32(&image[MinimumPeriod], module.minimumPeriod);
  Write32(&image[MaximumPeriod], module.maximumPeriod);
  std::memcpy(&image[ChannelPanning], module.channelPanning, MaxChannels);
  std::memcpy(&image[OrderTable], module.orders.data(), module.orders.size());

  // Sample positions: every 8-bit sample first, then the 16-bit ones, each in instrument order.
  uint32_t bytes8 = 0, values16 = 0;
  for (const InstrumentModel& instrument : module.instruments)
    for (const SampleModel& sample : instrument.samples)
      (sample.sixteenBit ? values16 : bytes8) += uint32_t(sample.values.size());
  uint64_t sampleBytes = uint64_t(bytes8) + 2ull * values16;
  if (sampleBytes > sampleMemory && sampleMemory == MxmSampleMemoryBytes)
    return Refuse(error, "%u bytes of sample data, more than the card's 1 MiB: an MXM module cannot hold it",
                  unsigned(sampleBytes));
  if (sampleBytes > sampleMemory)
    return Refuse(error, "%u bytes of sample data, more than the %u MiB a module may bring",
                  unsigned(sampleBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : sampleBytes), sampleMemory >> 20);
  uint32_t next8 = 0, next16 = bytes8;

  for (size_t i = 0; i < module.instruments.size(); i++) {
    const InstrumentModel& instrument = module.instruments[i];
    size_t at = image.size();
    Write32(&image[InstrumentOffsets + 4 * i], uint32_t(at));
    image.resize(at + InstrumentBytes + SampleRecordBytes * instrument.samples.size(), 0);
    uint8_t* record = &image[at];
    Write32(record + InsSampleCount, uint32_t(instrument.samples.size()));
    std::memcpy(record + InsKeyMap, instrument.keyMap, 96);
    Write16(record + InsFadeOut, instrument.fadeOut);
    record[InsVibratoWaveform] = instrument.vibratoWaveform;
    record[InsVibratoSweep] = instrument.vibratoSweep;
    record[InsVibratoDepth] = instrument.vibratoDepth;
    record[InsVibratoRate] = instrument.vibratoRate;
    WriteEnvelope(record + InsVolumeEnvelope, instrument.volumeEnvelope);
    WriteEnvelope(record + InsPanningEnvelope, instrument.panningEnvelope);
    for (size_t s = 0; s < instrument.samples.size(); s++) {
      const SampleModel& sample = instrument.samples[s];
      uint32_t count = uint32_t(sample.values.size());
      if (sample.looped && count && sample.loopStartValue >= count)
        return Refuse(error, "instrument %u sample %u: loop start past the last value",
                      unsigned(i + 1), unsigned(s));
      uint32_t step = sample.sixteenBit ? 2 : 1;
      uint32_t& next = sample.sixteenBit ? next16 : next8;
      uint8_t* p = record + InsSamples + SampleRecordBytes * s;
      // An empty sample ends just before its start (0xFFFFFF or 0xFFFFFE for one at 0).
      Write24(p + SmpStart, next);
      Write24(p + SmpLoopStart, sample.looped ? next + step * (count ? sample.loopStartValue : 0) : 0);
      Write24(p + SmpEnd, (next + step * count - step) & 0xFFFFFF);
      p[SmpMode] = uint8_t((sample.sixteenBit ? ModeSixteenBit : 0) |
                           (sample.looped ? ModeLooped : 0) |
                           (sample.pingPong ? ModePingPong : 0));
      p[SmpVolume] = sample.volume;
      p[SmpPanning] = sample.panning;
      Write16(p + SmpRelativePitch, uint16_t(sample.relativePitch));
      next += step * count;
    }
  }

  for (size_t i = 0; i < module.patterns.size(); i++) {
    Write32(&image[PatternOffsets + 4 * i], uint32_t(image.size()));
    if (!PackPattern(module, unsigned(i), image, error)) return false;
  }

  uint32_t dataOffset = uint32_t(image.size());
  Write32(&image[SampleDataOffset], dataOffset);
  Write32(&image[SampleBytes8], bytes8);
  Write32(&image[SampleValues16], values16);
  // The block is reserved and filled part by part (every 8-bit sample, then every 16-bit one),
  // so that its pages are touched only as the values arrive.
  image.reserve(size_t(dataOffset) + bytes8 + 2 * size_t(values16));
  bool delta = module.flags & FlagDeltaCoded;
  for (int part = 0; part < 2; part++) {
    bool sixteen = part == 1;
    uint16_t previous = 0;
    for (size_t i = 0; i < module.instruments.size(); i++)
      for (size_t s = 0; s < module.instruments[i].samples.size(); s++) {
        const SampleModel& sample = module.instruments[i].samples[s];
        if (sample.sixteenBit != sixteen) continue;
        // A stretch at a time: the image's new bytes are touched only as they are written.
        const size_t count = sample.values.size();
        for (size_t first = 0; first < count; first += ReleaseStretch) {
          size_t n = count - first < ReleaseStretch ? count - first : ReleaseStretch;
          size_t at = image.size();
          image.resize(at + n * (sixteen ? 2 : 1));
          uint8_t* data = image.data() + at;
          for (size_t k = first; k < first + n; k++) {
            int16_t value = sample.values[k];
            if (sixteen) {
              uint16_t v = uint16_t(value);
              Write16(data, delta ? uint16_t(v - previous) : v);
              previous = v;
              data += 2;
            } else {
              uint8_t v = uint8_t(value);
              *data++ = delta ? uint8_t(v - uint8_t(previous)) : v;
              previous = v;
            }
          }
          if (release) GiveBackPages(reinterpret_cast<const uint8_t*>(sample.values.data() + first), n * 2);
        }
        if (release) std::vector<int16_t>().swap(release->instruments[i].samples[s].values);
      }
  }
  // Whatever is written is valid: the tables may still break a rule the layout does not see.
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem, sampleMemory)) {
    error = Format("the module breaks a rule of MXM at byte 0x%lx: ", long(problem.offset)) + problem.reason;
    return false;
  }
  return true;
}

}  // namespace

bool WriteMxm(const ModuleModel& module, std::vector<uint8_t>& image, std::string& error,
              uint32_t sampleMemory) {
  return LayOut(module, nullptr, image, error, sampleMemory);
}

bool WriteMxmReleasing(ModuleModel& module, std::vector<uint8_t>& image, std::string& error,
                       uint32_t sampleMemory) {
  return LayOut(module, &module, image, error, sampleMemory);
}

}  // namespace mxm
