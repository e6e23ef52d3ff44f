// ReadMxm: unpacks an MXM image into the tables of ModuleModel, following offsets only after
// checking them against the image's size.
#include <cstdio>

#include "module/mxm_model.h"
#include "music/mxm_validate.h"

namespace mxm {

static bool Refuse(std::string& error, uint64_t offset, const char* format, unsigned a = 0,
                   unsigned b = 0, unsigned c = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c);
  char where[40];
  std::snprintf(where, sizeof where, "at byte 0x%llx: ", static_cast<unsigned long long>(offset));
  error = std::string(where) + text;
  return false;
}

static void ReadEnvelope(const uint8_t* p, Envelope& envelope) {
  envelope.lastPoint = p[EnvLastPoint];
  envelope.sustainPoint = p[EnvSustainPoint];
  envelope.loopStart = p[EnvLoopStart];
  envelope.loopEnd = p[EnvLoopEnd];
  for (int i = 0; i < EnvelopePoints; i++) {
    envelope.ticks[i] = uint16_t(Read16(p + EnvPoints + 4 * i));
    envelope.value[i] = uint16_t(Read16(p + EnvPoints + 4 * i + 2));
  }
}

static bool ReadPattern(const uint8_t* image, size_t size, uint32_t channels, unsigned number,
                        uint32_t at, PatternModel& pattern, std::string& error) {
  if (at < HeaderBytes || uint64_t(at) + 4 > size)
    return Refuse(error, PatternOffsets + 4 * number, "pattern %u's offset is outside the image",
                  number);
  pattern.rows = Read32(image + at);
  if (pattern.rows == 0) return Refuse(error, at, "pattern %u has no rows", number);
  // Every row takes at least its closing byte.
  if (pattern.rows > size - at - 4)
    return Refuse(error, at, "pattern %u's %u rows run past the image's end", number, pattern.rows);
  size_t p = at + 4;
  for (uint32_t row = 0; row < pattern.rows; row++) {
    for (uint32_t channel = 0; channel < channels; channel++) {
      if (p >= size) return Refuse(error, p, "pattern %u row %u runs past the image's end", number, row);
      uint8_t head = image[p];
      if (head == 0 || (head & EventChannelMask) != channel) continue;
      EventModel event;
      event.row = row;
      event.channel = uint8_t(channel);
      event.fields = head & uint8_t(~EventChannelMask);
      size_t length = 1 + (head & EventNoteInstrument ? 2 : 0) + (head & EventVolume ? 1 : 0) +
                      (head & EventEffect ? 2 : 0);
      if (p + length > size)
        return Refuse(error, p, "pattern %u row %u runs past the image's end", number, row);
      size_t q = p + 1;
      if (head & EventNoteInstrument) {
        event.note = image[q++];
        event.instrument = image[q++];
      }
      if (head & EventVolume) event.volume = image[q++];
      if (head & EventEffect) {
        event.effect = image[q++];
        event.parameter = image[q++];
      }
      pattern.events.push_back(event);
      p = q;
    }
    if (p >= size) return Refuse(error, p, "pattern %u row %u runs past the image's end", number, row);
    if (image[p] != 0)
      return Refuse(error, p,
                    "pattern %u row %u: byte 0x%02x breaks the channel order (or names a channel "
                    "past the channel count)",
                    number, row, image[p]);
    p++;
  }
  return true;
}

bool ReadMxm(const uint8_t* image, size_t size, ModuleModel& module, std::string& error) {
  module = ModuleModel();
  // What the player accepts is what is read (with as much sample data as an XM module may bring
  // to be played): the checks below never refuse a valid image.
  ModuleProblem problem;
  if (size > UINT32_MAX) return Refuse(error, 0, "the image is larger than 4 GiB");
  if (!ValidateModule(image, uint32_t(size), &problem, XmSampleMemoryBytes)) {
    Refuse(error, problem.offset, "");
    error += problem.reason;
    return false;
  }
  if (size < HeaderBytes) return Refuse(error, size, "the image is shorter than its 1,872-byte header");
  if (std::memcmp(image, "MXM", 4) != 0) return Refuse(error, 0, "no \"MXM\" magic");
  uint32_t orderCount = Read32(image + OrderCount);
  module.restartOrder = Read32(image + RestartOrder);
  module.channels = Read32(image + ChannelCount);
  uint32_t patternCount = Read32(image + PatternCount);
  uint32_t instrumentCount = Read32(image + InstrumentCount);
  if (orderCount == 0 || orderCount > unsigned(MaxOrders))
    return Refuse(error, OrderCount, "order count %u is not 1..256", orderCount);
  if (module.channels == 0 || module.channels > unsigned(MaxChannels))
    return Refuse(error, ChannelCount, "channel count %u is not 1..32", module.channels);
  if (patternCount > unsigned(MaxPatterns))
    return Refuse(error, PatternCount, "pattern count %u is over 256", patternCount);
  if (instrumentCount > unsigned(MaxInstruments))
    return Refuse(error, InstrumentCount, "instrument count %u is over 128", instrumentCount);
  module.speed = image[InitialSpeed];
  module.tempo = image[InitialTempo];
  module.flags = image[Flags];
  module.minimumPeriod = Read32(image + MinimumPeriod);
  module.maximumPeriod = Read32(image + MaximumPeriod);
  std::memcpy(module.channelPanning, image + ChannelPanning, MaxChannels);
  module.orders.assign(image + OrderTable, image + OrderTable + orderCount);

  uint32_t dataOffset = Read32(image + SampleDataOffset);
  uint64_t bytes8 = Read32(image + SampleBytes8);
  uint64_t values16 = Read32(image + SampleValues16);
  if (dataOffset < HeaderBytes || dataOffset > size || bytes8 + 2 * values16 > size - dataOffset)
    return Refuse(error, SampleDataOffset, "the sample data block runs past the image's end");
  uint64_t blockBytes = bytes8 + 2 * values16;

  // Decoded copy of the block: running sums when the image is still delta-coded.
  std::vector<uint8_t> block(image + dataOffset, image + dataOffset + blockBytes);
  if (module.flags & FlagDeltaCoded) {
    uint8_t sum8 = 0;
    for (uint64_t i = 0; i < bytes8; i++) block[i] = sum8 = uint8_t(sum8 + block[i]);
    uint16_t sum16 = 0;
    for (uint64_t i = 0; i < values16; i++) {
      sum16 = uint16_t(sum16 + Read16(&block[bytes8 + 2 * i]));
      Write16(&block[bytes8 + 2 * i], sum16);
    }
  }

  module.instruments.resize(instrumentCount);
  for (uint32_t i = 0; i < instrumentCount; i++) {
    uint32_t at = Read32(image + InstrumentOffsets + 4 * i);
    if (at < HeaderBytes || uint64_t(at) + InstrumentBytes > size)
      return Refuse(error, InstrumentOffsets + 4 * i, "instrument %u's record is outside the image",
                    i + 1);
    const uint8_t* record = image + at;
    InstrumentModel& instrument = module.instruments[i];
    uint32_t samples = Read32(record + InsSampleCount);
    if (samples > (size - at - InstrumentBytes) / SampleRecordBytes)
      return Refuse(error, at, "instrument %u's %u sample records run past the image's end", i + 1,
                    samples);
    std::memcpy(instrument.keyMap, record + InsKeyMap, 96);
    instrument.fadeOut = uint16_t(Read16(record + InsFadeOut));
    instrument.vibratoWaveform = record[InsVibratoWaveform];
    instrument.vibratoSweep = record[InsVibratoSweep];
    instrument.vibratoDepth = record[InsVibratoDepth];
    instrument.vibratoRate = record[InsVibratoRate];
    ReadEnvelope(record + InsVolumeEnvelope, instrument.volumeEnvelope);
    ReadEnvelope(record + InsPanningEnvelope, instrument.panningEnvelope);
    instrument.samples.resize(samples);
    for (uint32_t s = 0; s < samples; s++) {
      const uint8_t* p = record + InsSamples + SampleRecordBytes * s;
      uint32_t offset = uint32_t(p - image);
      SampleModel& sample = instrument.samples[s];
      uint8_t mode = p[SmpMode];
      sample.sixteenBit = mode & ModeSixteenBit;
      sample.looped = mode & ModeLooped;
      sample.pingPong = mode & ModePingPong;
      sample.volume = p[SmpVolume];
      sample.panning = p[SmpPanning];
      sample.relativePitch = int16_t(Read16(p + SmpRelativePitch));
      uint32_t start = Read24(p + SmpStart), loop = Read24(p + SmpLoopStart), end = Read24(p + SmpEnd);
      uint64_t low = sample.sixteenBit ? bytes8 : 0;
      // Last usable position + 1 (none in a 16-bit part of no values).
      uint64_t high = sample.sixteenBit ? (blockBytes > bytes8 ? blockBytes - 1 : 0) : bytes8;
      uint32_t step = sample.sixteenBit ? 2 : 1;
      if (((end + step) & 0xFFFFFF) == start && start >= low && start <= (sample.sixteenBit ? blockBytes : bytes8)) {
        sample.loopStartValue = 0;  // an empty sample: its end just before its start
        continue;
      }
      if (start < low || end < start || end >= high || (end - start) % step != 0)
        return Refuse(error, offset, "instrument %u sample %u lies outside its part of the sample data",
                      i + 1, s);
      if (sample.looped && (loop < start || loop > end || (loop - start) % step != 0))
        return Refuse(error, offset, "instrument %u sample %u: loop start outside the sample", i + 1, s);
      sample.loopStartValue = sample.looped ? (loop - start) / step : 0;
      uint32_t count = (end - start) / step + 1;
      sample.values.resize(count);
      for (uint32_t v = 0; v < count; v++)
        sample.values[v] = sample.sixteenBit ? int16_t(Read16(&block[start + 2 * v]))
                                             : int16_t(int8_t(block[start + v]));
    }
  }

  module.patterns.resize(patternCount);
  for (uint32_t n = 0; n < patternCount; n++)
    if (!ReadPattern(image, size, module.channels, n, Read32(image + PatternOffsets + 4 * n),
                     module.patterns[n], error))
      return false;
  return true;
}

}  // namespace mxm
