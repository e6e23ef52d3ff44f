// ValidateModule and ListModuleProblems: the format's rules, checked on the raw image before
// the player uses any offset, count or position in it. Besides staying inside the image, the
// records and patterns must keep out of the header and of the sample data block, since the
// samples are decoded in place.
#include "music/mxm_validate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "music/mxm_format.h"

namespace {

using namespace mxm;

struct Checker {
  const uint8_t* image;
  uint64_t bytes;
  ModuleProblem* problems;
  int capacity;
  int found;
  bool firstOnly;
  // The sample data block, [dataStart, dataEnd).
  uint64_t dataStart, dataEnd;
  uint32_t channelCount;
  uint32_t sampleMemory;  // the most sample data the image may bring
  // What the walked patterns and instrument records cover, [start, end); end 0 where unknown.
  uint64_t patternStart[MaxPatterns], patternEnd[MaxPatterns];
  uint64_t instrumentStart[MaxInstruments], instrumentEnd[MaxInstruments];
  // Per part of the sample data (8-bit, 16-bit): where the next sample may begin.
  uint64_t sampleFree[2];

  bool Done() const { return firstOnly && found > 0; }

  [[gnu::format(printf, 3, 4)]] void Report(uint64_t offset, const char* format, ...) {
    if (found < capacity && problems) {
      ModuleProblem& problem = problems[found];
      problem.offset = uint32_t(offset);
      va_list arguments;
      va_start(arguments, format);
      std::vsnprintf(problem.reason, sizeof problem.reason, format, arguments);
      va_end(arguments);
    }
    found++;
  }

  // True when [start, start + length) lies in the image, after the header and outside the
  // sample data block.
  bool Inside(uint64_t start, uint64_t length) const {
    if (start < HeaderBytes || start + length > bytes) return false;
    return start + length <= dataStart || start >= dataEnd;
  }
  const char* Where(uint64_t start, uint64_t length) const {
    if (start < HeaderBytes) return "inside the header";
    if (start + length > bytes) return "past the end of the image";
    return "into the sample data block";
  }
};

void CheckHeaderFields(Checker& c) {
  const uint8_t* image = c.image;
  uint32_t orders = Read32(image + OrderCount);
  uint32_t restart = Read32(image + RestartOrder);
  if (restart >= orders)
    c.Report(RestartOrder, "restart order %u is not below the order count %u", restart, orders);
  if (image[InitialSpeed] == 0) c.Report(InitialSpeed, "initial speed is 0 ticks per row");
  if (image[InitialTempo] == 0) c.Report(InitialTempo, "initial tempo is 0 BPM");
  uint32_t minimum = Read32(image + MinimumPeriod), maximum = Read32(image + MaximumPeriod);
  if (minimum == 0 || minimum > maximum || maximum > 0x7FFFFFFF)
    c.Report(MinimumPeriod, "period bounds %u..%u are not an increasing range from 1", minimum,
             maximum);
  uint32_t instruments = Read32(image + InstrumentCount);
  if (instruments > uint32_t(MaxInstruments))
    c.Report(InstrumentCount, "%u instruments, at most %d", instruments, MaxInstruments);
}

bool CheckSampleBlock(Checker& c) {
  uint64_t start = Read32(c.image + SampleDataOffset);
  uint64_t length = uint64_t(Read32(c.image + SampleBytes8)) +
                    2 * uint64_t(Read32(c.image + SampleValues16));
  c.dataStart = start;
  c.dataEnd = start + length;
  if (length > c.sampleMemory) {
    if (c.sampleMemory == MxmSampleMemoryBytes)
      c.Report(SampleBytes8, "%llu bytes of sample data, more than the card's %u",
               (unsigned long long)length, c.sampleMemory);
    else
      c.Report(SampleBytes8, "%llu bytes of sample data, more than the %u MiB a module may bring",
               (unsigned long long)length, c.sampleMemory >> 20);
    return false;
  }
  if (start < HeaderBytes || start + length > c.bytes) {
    c.Report(SampleDataOffset, "sample data block 0x%llX..0x%llX lies %s",
             (unsigned long long)start, (unsigned long long)(start + length),
             start < HeaderBytes ? "inside the header" : "past the end of the image");
    return false;
  }
  return true;
}

// Walks the rows of a pattern from its row count at `at`, which ends where the walk stopped. A
// pattern must end before `limit`, where pattern `next` begins.
void WalkPattern(Checker& c, int pattern, uint64_t& at, uint64_t limit, int next) {
  if (at + 4 > limit) {
    c.Report(at, "pattern %d's row count runs into pattern %d", pattern, next);
    return;
  }
  uint32_t rows = Read32(c.image + at);
  if (rows == 0) {
    c.Report(at, "pattern %d has no rows", pattern);
    return;
  }
  at += 4;
  // Reads one byte of the pattern, or reports that the row runs out of its room.
  uint32_t row = 0;
  auto byteAt = [&](uint64_t position, uint8_t* value) {
    if (!c.Inside(position, 1)) {
      c.Report(position, "pattern %d row %u runs %s", pattern, row, c.Where(position, 1));
      return false;
    }
    if (position >= limit) {
      c.Report(position, "pattern %d row %u runs into pattern %d", pattern, row, next);
      return false;
    }
    *value = c.image[position];
    return true;
  };
  for (; row < rows; row++) {
    int previous = -1;
    for (;;) {
      uint64_t eventAt = at;
      uint8_t header;
      if (!byteAt(at++, &header)) return;
      if (header == 0) break;
      int channel = header & EventChannelMask;
      if (uint32_t(channel) >= c.channelCount) {
        c.Report(eventAt, "pattern %d row %u: an event for channel %d of a %u-channel module",
                 pattern, row, channel, c.channelCount);
        return;
      }
      if (channel <= previous) {
        c.Report(eventAt, "pattern %d row %u: channel %d after channel %d breaks the channel order",
                 pattern, row, channel, previous);
        return;
      }
      previous = channel;
      uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
      if (header & EventNoteInstrument) {
        if (!byteAt(at, &note) || !byteAt(at + 1, &instrument)) return;
        if (note > NoteKeyOff) {
          c.Report(at, "pattern %d row %u channel %d: note %u (notes are 1..96, key-off 97)",
                   pattern, row, channel, note);
          return;
        }
        at += 2;
      }
      if (header & EventVolume) {
        if (!byteAt(at++, &volume)) return;
      }
      if (header & EventEffect) {
        if (!byteAt(at, &effect) || !byteAt(at + 1, &param)) return;
        if (effect >= ExtendedEffectBase && effect < FirstIgnoredEffect && param > 15) {
          c.Report(at + 1, "pattern %d row %u channel %d: effect E%X with parameter %u above 15",
                   pattern, row, channel, unsigned(effect - ExtendedEffectBase), param);
          return;
        }
        at += 2;
      }
    }
  }
}

// Checks one pattern. Patterns never share bytes (every reader would hold the same rows twice):
// each walk stops where a pattern walked before begins, so all the walks together read each
// byte of the image at most once.
void CheckPattern(Checker& c, int pattern) {
  uint64_t start = Read32(c.image + PatternOffsets + 4 * pattern), at = start;
  if (!c.Inside(at, 4)) {
    c.Report(PatternOffsets + 4 * pattern, "pattern %d at 0x%llX lies %s", pattern,
             (unsigned long long)at, c.Where(at, 4));
    return;
  }
  uint64_t limit = c.bytes;
  int next = -1;
  for (int other = 0; other < MaxPatterns; other++) {
    if (!c.patternEnd[other]) continue;
    if (at >= c.patternStart[other] && at < c.patternEnd[other]) {
      c.Report(PatternOffsets + 4 * pattern, "pattern %d at 0x%llX lies inside pattern %d", pattern,
               (unsigned long long)at, other);
      return;
    }
    if (c.patternStart[other] > at && c.patternStart[other] < limit) {
      limit = c.patternStart[other];
      next = other;
    }
  }
  WalkPattern(c, pattern, at, limit, next);
  // Also a broken pattern keeps the bytes its walk read.
  c.patternStart[pattern] = start;
  c.patternEnd[pattern] = at > start ? at : start + 1;
}

// Every pattern below the pattern count is walked, whether an order plays it or not, so that
// what is valid can also be read and written back whole; the orders name only those patterns.
void CheckPatterns(Checker& c) {
  uint32_t orders = Read32(c.image + OrderCount);
  uint32_t patterns = Read32(c.image + PatternCount);
  for (uint32_t order = 0; order < orders && !c.Done(); order++) {
    uint8_t pattern = c.image[OrderTable + order];
    if (pattern >= patterns)
      c.Report(OrderTable + order, "order %u names pattern %u, past the pattern count %u", order,
               pattern, patterns);
  }
  for (uint32_t pattern = 0; pattern < patterns && !c.Done(); pattern++) {
    if (Read32(c.image + PatternOffsets + 4 * pattern) == 0) {
      c.Report(PatternOffsets + 4 * pattern, "pattern %u, below the pattern count %u, is missing",
               pattern, patterns);
      continue;
    }
    CheckPattern(c, int(pattern));
  }
}

void CheckEnvelope(Checker& c, uint64_t at, int instrument, const char* name) {
  const uint8_t* envelope = c.image + at;
  uint8_t last = envelope[EnvLastPoint];
  if (last == 0) return;  // no envelope: sustain and loop are not used
  if (last >= EnvelopePoints) {
    c.Report(at + EnvLastPoint, "instrument %d: %s envelope last point %u, at most %d", instrument,
             name, last, EnvelopePoints - 1);
    return;
  }
  uint8_t sustain = envelope[EnvSustainPoint];
  if (sustain != EnvNone && sustain > last)
    c.Report(at + EnvSustainPoint, "instrument %d: %s sustain point %u past the last point %u",
             instrument, name, sustain, last);
  uint8_t loopStart = envelope[EnvLoopStart], loopEnd = envelope[EnvLoopEnd];
  if (loopEnd != EnvNone && (loopEnd > last || loopStart > loopEnd))
    c.Report(at + EnvLoopStart, "instrument %d: %s loop %u..%u is not within points 0..%u",
             instrument, name, loopStart, loopEnd, last);
  for (int point = 0; point <= last; point++) {
    uint32_t value = Read16(envelope + EnvPoints + 4 * point + 2);
    if (value > 64) {
      c.Report(at + EnvPoints + 4 * point + 2, "instrument %d: %s envelope point %d value %u above 64",
               instrument, name, point, value);
      return;
    }
  }
}

void CheckSample(Checker& c, uint64_t at, int instrument, uint32_t sample) {
  const uint8_t* record = c.image + at;
  uint32_t start = Read24(record + SmpStart), loopStart = Read24(record + SmpLoopStart);
  uint32_t end = Read24(record + SmpEnd);
  uint8_t mode = record[SmpMode];
  if (mode & ~(ModeSixteenBit | ModeLooped | ModePingPong)) {
    c.Report(at + SmpMode, "instrument %d sample %u: unknown mode bits 0x%02X", instrument, sample,
             mode);
    return;
  }
  if (record[SmpVolume] > 64)
    c.Report(at + SmpVolume, "instrument %d sample %u: volume %u above 64", instrument, sample,
             record[SmpVolume]);
  uint64_t bytes8 = Read32(c.image + SampleBytes8);
  uint64_t blockBytes = c.dataEnd - c.dataStart;
  bool sixteen = mode & ModeSixteenBit;
  uint32_t valueBytes = sixteen ? 2 : 1;
  // The sample's part of the block, and the alignment of its values in it.
  uint64_t partStart = sixteen ? bytes8 : 0, partEnd = sixteen ? blockBytes : bytes8;
  if (((uint64_t(end) + valueBytes) & 0xFFFFFF) == start && start >= partStart &&
      start <= partEnd)
    return;  // an empty sample (its end just before its start): it plays nothing
  uint64_t& free = c.sampleFree[sixteen ? 1 : 0];
  auto aligned = [&](uint32_t position) { return (position - partStart) % valueBytes == 0; };
  if (start > end || start < partStart || uint64_t(end) + valueBytes > partEnd || !aligned(start) ||
      !aligned(end)) {
    c.Report(at + SmpStart, "instrument %d sample %u: values 0x%X..0x%X lie outside the %s part "
             "of the sample data (0x%llX..0x%llX)", instrument, sample, start, end,
             sixteen ? "16-bit" : "8-bit", (unsigned long long)partStart,
             (unsigned long long)partEnd);
    return;
  }
  // The samples of a part follow the order of their records, each after the one before (back
  // to back as written, or with gaps), so no two share values.
  if (start < free)
    c.Report(at + SmpStart, "instrument %d sample %u: values 0x%X..0x%X begin before 0x%llX, where "
             "the sample before it in the %s part ends", instrument, sample, start, end,
             (unsigned long long)free, sixteen ? "16-bit" : "8-bit");
  free = uint64_t(end) + valueBytes;
  if ((mode & ModeLooped) && (loopStart < start || loopStart > end || !aligned(loopStart)))
    c.Report(at + SmpLoopStart, "instrument %d sample %u: loop start 0x%X outside the sample "
             "0x%X..0x%X", instrument, sample, loopStart, start, end);
}

void CheckInstruments(Checker& c) {
  uint32_t count = Read32(c.image + InstrumentCount);
  if (count > uint32_t(MaxInstruments)) return;
  c.sampleFree[0] = 0;
  c.sampleFree[1] = Read32(c.image + SampleBytes8);
  // First where each record with its sample records lies: no two may share bytes.
  for (uint32_t instrument = 1; instrument <= count && !c.Done(); instrument++) {
    uint64_t slot = InstrumentOffsets + 4 * (instrument - 1);
    uint64_t at = Read32(c.image + slot);
    if (at == 0) {
      c.Report(slot, "instrument %u has no record", instrument);
      continue;
    }
    if (!c.Inside(at, InstrumentBytes)) {
      c.Report(slot, "instrument %u record at 0x%llX lies %s", instrument, (unsigned long long)at,
               c.Where(at, InstrumentBytes));
      continue;
    }
    uint64_t samples = Read32(c.image + at + InsSampleCount);
    uint64_t length = InstrumentBytes + SampleRecordBytes * samples;
    if (!c.Inside(at, length)) {
      c.Report(at + InsSampleCount, "instrument %u: %llu sample records run %s", instrument,
               (unsigned long long)samples, c.Where(at, length));
      continue;
    }
    bool alone = true;
    for (uint32_t other = 1; other < instrument && alone; other++)
      if (c.instrumentEnd[other - 1] && at < c.instrumentEnd[other - 1] &&
          c.instrumentStart[other - 1] < at + length) {
        c.Report(slot, "instrument %u's records share bytes with instrument %u's", instrument, other);
        alone = false;
      }
    if (!alone) continue;
    c.instrumentStart[instrument - 1] = at;
    c.instrumentEnd[instrument - 1] = at + length;
  }
  for (uint32_t instrument = 1; instrument <= count && !c.Done(); instrument++) {
    if (!c.instrumentEnd[instrument - 1]) continue;
    uint64_t at = c.instrumentStart[instrument - 1];
    uint64_t samples = Read32(c.image + at + InsSampleCount);
    uint8_t waveform = c.image[at + InsVibratoWaveform];
    if (waveform > 3)
      c.Report(at + InsVibratoWaveform, "instrument %u: auto-vibrato waveform %u (0..3)", instrument,
               waveform);
    CheckEnvelope(c, at + InsVolumeEnvelope, int(instrument), "volume");
    CheckEnvelope(c, at + InsPanningEnvelope, int(instrument), "panning");
    for (uint32_t sample = 0; sample < samples && !c.Done(); sample++)
      CheckSample(c, at + InstrumentBytes + SampleRecordBytes * sample, int(instrument), sample);
  }
}

int Check(const uint8_t* image, uint32_t bytes, ModuleProblem* problems, int capacity,
          bool firstOnly, uint32_t sampleMemory) {
  Checker c{};
  c.image = image;
  c.bytes = bytes;
  c.problems = problems;
  c.capacity = capacity;
  c.firstOnly = firstOnly;
  c.sampleMemory = sampleMemory;
  if (bytes < 4 || std::memcmp(image, "MXM", 4) != 0) {
    c.Report(0, "not an MXM module: it does not begin with \"MXM\" and a zero byte");
    return c.found;
  }
  if (bytes < HeaderBytes) {
    c.Report(bytes, "the image ends after %u bytes, inside the %u-byte header", bytes, HeaderBytes);
    return c.found;
  }
  c.channelCount = Read32(image + ChannelCount);
  if (c.channelCount > uint32_t(MaxChannels)) {
    c.Report(ChannelCount, "%u channels, at most %d", c.channelCount, MaxChannels);
    return c.found;
  }
  uint32_t orders = Read32(image + OrderCount);
  if (orders == 0 || orders > uint32_t(MaxOrders)) {
    c.Report(OrderCount, "order count %u, it must be 1..%d", orders, MaxOrders);
    return c.found;
  }
  uint32_t patterns = Read32(image + PatternCount);
  if (patterns > uint32_t(MaxPatterns)) {
    c.Report(PatternCount, "%u patterns, at most %d", patterns, MaxPatterns);
    return c.found;
  }
  CheckHeaderFields(c);
  if (c.Done() || !CheckSampleBlock(c)) return c.found;
  CheckPatterns(c);
  if (!c.Done()) CheckInstruments(c);
  return c.found;
}

}  // namespace

bool ValidateModule(const uint8_t* image, uint32_t bytes, ModuleProblem* problem,
                    uint32_t sampleMemory) {
  return Check(image, bytes, problem, problem ? 1 : 0, true, sampleMemory) == 0;
}

int ListModuleProblems(const uint8_t* image, uint32_t bytes, ModuleProblem* problems,
                       int capacity, uint32_t sampleMemory) {
  return Check(image, bytes, problems, capacity, false, sampleMemory);
}
