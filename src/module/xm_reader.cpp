// ReadXm and ImportXm: an .xm file (header, packed patterns, instruments with their envelopes
// and delta-coded samples) into an MXM module. Every read is checked against the file's size.
#include <cstdio>
#include <cstring>

#include "module/xm_reader.h"

#include "module/xm_adpcm.h"

namespace mxm {
namespace {

struct Cursor {
  const uint8_t* data;
  size_t size;
  bool Has(size_t at, size_t bytes) const { return at <= size && bytes <= size - at; }
  uint32_t U8(size_t at) const { return data[at]; }
  uint32_t U16(size_t at) const { return Read16(data + at); }
  uint32_t U32(size_t at) const { return Read32(data + at); }
};

// XM's instrument vibrato waveforms are sine, square, ramp down, ramp up.
const uint8_t VibratoFromXm[4] = {VibratoSine, VibratoSquare, VibratoRampDown, VibratoRampUp};

// An instrument's extended header, the bytes after its first 29, field by field.
namespace extended {
constexpr size_t KeyMap = 4;            // 96 notes' sample numbers
constexpr size_t VolumePoints = 100;    // 12 points of (tick, value), 16 bits each
constexpr size_t PanningPoints = 148;
constexpr size_t VolumeCount = 196, PanningCount = 197;
constexpr size_t VolumeSustain = 198, VolumeLoopStart = 199, VolumeLoopEnd = 200;
constexpr size_t PanningSustain = 201, PanningLoopStart = 202, PanningLoopEnd = 203;
constexpr size_t VolumeType = 204, PanningType = 205;  // bit 0 on, bit 1 sustain, bit 2 loop
constexpr size_t VibratoType = 206, VibratoSweep = 207, VibratoDepth = 208, VibratoRate = 209;
constexpr size_t FadeOut = 210;
constexpr size_t Bytes = 214;
}  // namespace extended

// A sample header's fields (40 bytes).
namespace sample_header {
constexpr size_t Length = 0, LoopStart = 4, LoopLength = 8, Volume = 12, Finetune = 13, Type = 14,
                 Panning = 15, RelativeNote = 16, Packing = 17;
constexpr size_t Bytes = 40;
}  // namespace sample_header

// Where one envelope's fields are in the extended header, and its value when it is off.
struct EnvelopeLayout {
  size_t points, count, sustain, loopStart, loopEnd, type;
  uint16_t neutral;
  const char* name;
};
constexpr EnvelopeLayout VolumeEnvelopeLayout = {
    extended::VolumePoints,  extended::VolumeCount,   extended::VolumeSustain, extended::VolumeLoopStart,
    extended::VolumeLoopEnd, extended::VolumeType,    64,                      " volume envelope"};
constexpr EnvelopeLayout PanningEnvelopeLayout = {
    extended::PanningPoints,  extended::PanningCount,  extended::PanningSustain, extended::PanningLoopStart,
    extended::PanningLoopEnd, extended::PanningType,   32,                       " panning envelope"};

void ReadEnvelope(const Cursor& in, const EnvelopeLayout& layout, const std::string& instrument,
                  Envelope& envelope, ConversionLog& log) {
  const std::string where = instrument + layout.name;
  const size_t points = layout.points;
  uint32_t count = in.U8(layout.count), sustain = in.U8(layout.sustain), loopEnd = in.U8(layout.loopEnd);
  uint32_t loopStart = in.U8(layout.loopStart), type = in.U8(layout.type);
  const uint16_t neutral = layout.neutral;
  envelope = Envelope();
  envelope.value[0] = neutral;
  envelope.loopStart = uint8_t(loopStart);
  bool on = type & 1;
  envelope.sustainPoint = type & 2 ? uint8_t(sustain) : EnvNone;
  envelope.loopEnd = type & 4 ? uint8_t(loopEnd) : EnvNone;
  if (!on) return;
  if (count == 0) {
    log.losses.push_back(where + ": an envelope switched on with no points is left off");
    return;
  }
  if (count > uint32_t(EnvelopePoints)) {
    log.losses.push_back(where + Format(": %ld envelope points, only the first 12 are kept", count));
    count = EnvelopePoints;
  }
  uint32_t x[EnvelopePoints], y[EnvelopePoints];
  for (uint32_t i = 0; i < count; i++) {
    x[i] = in.U16(points + 4 * i);
    y[i] = in.U16(points + 4 * i + 2);
    if (y[i] > 64) {
      log.losses.push_back(where + Format(": envelope value %ld taken as 64", y[i]));
      y[i] = 64;
    }
  }
  if (x[0] != 0) {
    log.losses.push_back(where + ": the envelope's first point is not at tick 0; it is moved there");
    x[0] = 0;
  }
  for (uint32_t i = 1; i < count; i++)
    if (x[i] <= x[i - 1]) {
      log.losses.push_back(where + ": envelope points out of order; the envelope ends before them");
      count = i;
      break;
    }
  if (count == 1) {
    // One point holds its value: two points with the same value say that in MXM.
    x[1] = 1;
    y[1] = y[0];
    count = 2;
  }
  envelope.lastPoint = uint8_t(count - 1);
  for (uint32_t i = 0; i < count; i++) {
    envelope.ticks[i] = uint16_t(i + 1 < count ? x[i + 1] - x[i] : 0);
    envelope.value[i] = uint16_t(y[i]);
  }
  if (envelope.sustainPoint != EnvNone && envelope.sustainPoint > envelope.lastPoint) {
    // A sustain point past the last point is never reached: FastTracker II plays the envelope
    // without a sustain.
    log.notes.push_back(where + ": sustain point past the last point is dropped");
    envelope.sustainPoint = EnvNone;
  }
  if (envelope.loopEnd != EnvNone &&
      (envelope.loopEnd > envelope.lastPoint || envelope.loopStart > envelope.loopEnd)) {
    log.losses.push_back(where + ": an envelope loop outside the points is dropped");
    envelope.loopEnd = EnvNone;
  }
}

// Reading state: the file, and where it ended early if it did. Everything after that point
// is read as empty (patterns, instruments) or silent (samples), and the log says so once.
struct XmFile {
  Cursor in;
  uint32_t version;
  ConversionLog& log;
  uint64_t sampleMemory;   // the most sample data the module may bring, checked before decoding
  ReleaseInput release;
  uint64_t sampleBytes = 0;
  bool cut = false;
  void Cut(size_t at, const std::string& inside) {
    if (cut) return;
    cut = true;
    log.damageOffset = at;
    log.damage = Format("the file ends at byte %ld, ", long(in.size)) + inside +
                 "; what is missing is read as empty or silent";
  }
};

void ReadCells(const XmFile& f, size_t at, size_t bytes, uint32_t channels, unsigned number,
               PatternModel& pattern, ConversionLog& log) {
  const Cursor& in = f.in;
  size_t end = at + bytes, p = at;
  if (bytes == 0) return;  // a pattern of empty rows
  for (uint32_t row = 0; row < pattern.rows; row++)
    for (uint32_t channel = 0; channel < channels; channel++) {
      uint8_t cell[5] = {};
      bool whole = p < end;
      if (whole) {
        uint32_t head = in.U8(p);
        if (head & 0x80) {
          p++;
          for (int i = 0; i < 5 && whole; i++)
            if (head & (1u << i)) {
              whole = p < end;
              if (whole) cell[i] = uint8_t(in.U8(p++));
            }
        } else {
          whole = p + 5 <= end;
          for (int i = 0; i < 5 && whole; i++) cell[i] = uint8_t(in.U8(p++));
        }
      }
      if (!whole) {
        // The packed data ends before the pattern's last row: the rows after are empty.
        if (!f.cut)
          log.notes.push_back(Format("pattern %ld's packed data ends in row %ld; the rest is empty", number, row));
        return;
      }
      EventModel event;
      event.row = row;
      event.channel = uint8_t(channel);
      event.note = cell[0];
      event.instrument = cell[1];
      event.volume = cell[2];
      if (event.note > NoteKeyOff) {
        log.losses.push_back(Format("pattern %ld row %ld channel %ld: note value %ld is dropped",
                                    number, row, channel, event.note));
        event.note = 0;
      }
      if (event.note || event.instrument) event.fields |= EventNoteInstrument;
      if (event.volume) event.fields |= EventVolume;
      if (cell[3] || cell[4]) {
        if (cell[3] > 0x23) {
          log.losses.push_back(Format("pattern %ld row %ld channel %ld: effect type %ld is not XM's; dropped",
                                      number, row, channel, cell[3]));
        } else {
          event.fields |= EventEffect;
          if (cell[3] == 0x0E) {
            event.effect = uint8_t(ExtendedEffectBase + (cell[4] >> 4));
            event.parameter = uint8_t(cell[4] & 15);
          } else {
            event.effect = cell[3];
            event.parameter = cell[4];
          }
        }
      }
      if (event.fields) pattern.events.push_back(event);
    }
  if (p != end && !f.cut)
    log.notes.push_back(Format("pattern %ld: %ld bytes after its last row are ignored", number, long(end - p)));
}

// One pattern's header and packed rows. Version 0x0102 keeps the row count in one byte (less
// one) and has an 8-byte header; later versions a 16-bit count and 9 bytes.
bool ReadPattern(XmFile& f, size_t& at, uint32_t channels, unsigned n, PatternModel& pattern,
                 std::string& error) {
  const Cursor& in = f.in;
  bool old = f.version == 0x0102;
  size_t least = old ? 8 : 9;
  if (f.cut) return true;
  if (!in.Has(at, least)) {
    f.Cut(at, Format("inside pattern %ld's header", n));
    return true;
  }
  uint32_t length = in.U32(at);
  uint32_t rows = old ? in.U8(at + 5) + 1 : in.U16(at + 5);
  uint32_t bytes = old ? in.U16(at + 6) : in.U16(at + 7);
  if (length < least) {
    error = Format("pattern %ld's header length %ld is wrong", n, length);
    return false;
  }
  if (in.U8(at + 4) != 0) {
    error = Format("pattern %ld uses packing type %ld", n, in.U8(at + 4));
    return false;
  }
  if (rows == 0 || rows > 256) {
    error = Format("pattern %ld has %ld rows (1..256)", n, rows);
    return false;
  }
  pattern.rows = rows;
  if (!in.Has(at, length)) {
    f.Cut(at, Format("inside pattern %ld's header", n));
    return true;
  }
  at += length;
  if (!in.Has(at, bytes)) {
    f.Cut(at, Format("inside pattern %ld's packed data", n));
    bytes = uint32_t(in.size - at);
  }
  ReadCells(f, at, bytes, channels, n, pattern, f.log);
  at += bytes;
  return true;
}

// What a sample header says about the data that follows the instrument's headers.
struct SampleHeader {
  uint32_t length = 0, loopStart = 0, loopLength = 0, type = 0;
  bool adpcm = false;
};

// An instrument's header and its sample headers. A header the file cuts short leaves the
// instrument without samples; sample headers it cuts short leave those samples silent.
bool ReadInstrumentHeaders(XmFile& f, size_t& at, uint32_t i, InstrumentModel& instrument,
                           std::vector<SampleHeader>& headers, std::string& error) {
  const Cursor& in = f.in;
  ConversionLog& log = f.log;
  std::string where = Format("instrument %ld", i + 1);
  instrument.volumeEnvelope.value[0] = 64;
  instrument.panningEnvelope.value[0] = 32;
  if (f.cut) return true;
  if (!in.Has(at, 29)) {
    f.Cut(at, "inside " + where + "'s header");
    return true;
  }
  uint32_t length = in.U32(at), samples = in.U16(at + 27);
  if (length < 29) {
    error = where + Format("'s header size %ld is wrong", length);
    return false;
  }
  if (samples > 255) {
    error = where + Format(" has %ld samples", samples);
    return false;
  }
  if (!in.Has(at, length)) {
    f.Cut(at, "inside " + where + "'s header");
    return true;
  }
  if (samples == 0) {
    at += length;
    return true;
  }
  // Fields of the extended header that the header's size leaves out read as zero.
  uint8_t extra[extended::Bytes] = {};
  size_t available = length - 29 < sizeof extra ? length - 29 : sizeof extra;
  std::memcpy(extra, in.data + at + 29, available);
  Cursor x{extra, sizeof extra};
  std::memcpy(instrument.keyMap, extra + extended::KeyMap, 96);
  ReadEnvelope(x, VolumeEnvelopeLayout, where, instrument.volumeEnvelope, log);
  ReadEnvelope(x, PanningEnvelopeLayout, where, instrument.panningEnvelope, log);
  uint32_t vibrato = x.U8(extended::VibratoType);
  if (vibrato > 3) {
    log.losses.push_back(where + Format(": vibrato type %ld read as sine", vibrato));
    vibrato = 0;
  }
  instrument.vibratoWaveform = VibratoFromXm[vibrato];
  instrument.vibratoSweep = uint8_t(x.U8(extended::VibratoSweep));
  instrument.vibratoDepth = uint8_t(x.U8(extended::VibratoDepth));
  instrument.vibratoRate = uint8_t(x.U8(extended::VibratoRate));
  instrument.fadeOut = uint16_t(x.U16(extended::FadeOut));
  at += length;

  headers.assign(samples, SampleHeader());
  instrument.samples.resize(samples);
  for (uint32_t s = 0; s < samples; s++) {
    if (!in.Has(at, sample_header::Bytes)) {
      f.Cut(at, where + Format(" inside sample %ld's header", s));
      return true;
    }
    SampleHeader& h = headers[s];
    SampleModel& sample = instrument.samples[s];
    namespace sh = sample_header;
    h = {in.U32(at + sh::Length), in.U32(at + sh::LoopStart), in.U32(at + sh::LoopLength), in.U8(at + sh::Type),
         in.U8(at + sh::Packing) == XmAdpcmMark};
    uint32_t volume = in.U8(at + sh::Volume);
    int finetune = int8_t(in.U8(at + sh::Finetune)), relativeNote = int8_t(in.U8(at + sh::RelativeNote));
    if (volume > 64) {
      log.losses.push_back(where + Format(" sample %ld: volume %ld taken as 64", s, volume));
      volume = 64;
    }
    sample.volume = uint8_t(volume);
    sample.panning = uint8_t(in.U8(at + sh::Panning));
    int pitch = relativeNote * 256 + finetune * 2;
    if (pitch < -32768) {
      log.losses.push_back(where + Format(" sample %ld: relative pitch below the lowest MXM holds", s));
      pitch = -32768;
    }
    sample.relativePitch = int16_t(pitch);
    sample.sixteenBit = h.type & 0x10;
    if (h.adpcm && sample.sixteenBit) {
      error = where + Format(" sample %ld is 16-bit and marked ADPCM-packed, which only 8-bit samples can be", s);
      return false;
    }
    at += sh::Bytes;  // FastTracker II reads 40-byte sample headers whatever the size field says
  }
  return true;
}

// The data of an instrument's samples, delta-coded or ADPCM-packed, with their loops. Refused
// from the headers' sizes, before any is decoded, once they bring more than a module may.
bool ReadSampleData(XmFile& f, size_t& at, uint32_t i, InstrumentModel& instrument,
                    const std::vector<SampleHeader>& headers, std::string& error) {
  const Cursor& in = f.in;
  ConversionLog& log = f.log;
  std::string where = Format("instrument %ld", i + 1);
  for (uint32_t s = 0; s < instrument.samples.size(); s++) {
    SampleHeader h = s < headers.size() ? headers[s] : SampleHeader();
    SampleModel& sample = instrument.samples[s];
    std::string what = where + Format(" sample %ld", s);
    uint32_t step = sample.sixteenBit ? 2 : 1;
    uint32_t count = 0;
    // A sample the file cuts short keeps what of it is there, without further notice.
    bool whole = !f.cut;
    if (!f.cut) {
      uint64_t stored = h.adpcm ? (h.length ? XmAdpcmBytes(h.length) : 0) : h.length;
      size_t bytes = size_t(stored);
      if (!in.Has(at, stored)) {
        f.Cut(at, "inside " + what + "'s data");
        whole = false;
        bytes = in.size - at;
      }
      uint64_t values = bytes / step;
      if (h.adpcm) {
        uint64_t most = bytes < 16 ? 0 : uint64_t(bytes - 16) * 2;
        values = most < h.length ? most : h.length;
      }
      f.sampleBytes += values * step;
      if (f.sampleBytes > f.sampleMemory) {
        error = Format("%ld bytes of sample data, more than the %ld MiB a module may bring",
                       long(f.sampleBytes), long(f.sampleMemory >> 20));
        return false;
      }
      if (h.adpcm) {
        sample.values.resize(size_t(values));
        count = DecodeXmAdpcm(in.data + at, bytes, h.length, sample.values.data());
      } else {
        count = uint32_t(bytes / step);
        sample.values.resize(count);
        int32_t sum = 0;
        constexpr uint32_t Stretch = 1u << 20;  // values decoded before their bytes are let go
        for (uint32_t v = 0; v < count; v++) {
          if (sample.sixteenBit) {
            sum = int16_t(sum + int32_t(in.U16(at + 2 * v)));
          } else {
            sum = int8_t(sum + int32_t(in.U8(at + v)));
          }
          sample.values[v] = int16_t(sum);
          if (f.release && (v + 1) % Stretch == 0) f.release(in.data + at + size_t(v + 1 - Stretch) * step, size_t(Stretch) * step);
        }
      }
      sample.values.resize(count);
      if (f.release) f.release(in.data + at, bytes);
      at += bytes;
    }
    uint32_t loopType = h.type & 3;
    uint32_t loopStart = h.loopStart / step, loopLength = h.loopLength / step;
    if (loopType == 3) {
      if (whole) log.losses.push_back(what + ": loop type 3 read as ping-pong");
      loopType = 2;
    }
    if (loopType && loopLength > 0 && count > 0) {
      if (loopStart >= count) {
        if (whole) log.losses.push_back(what + ": loop starts past the sample's end; the loop is dropped");
      } else {
        if (loopLength > count - loopStart) {
          if (whole) log.losses.push_back(what + ": loop runs past the sample's end; it ends there");
          loopLength = count - loopStart;
        }
        if (loopStart + loopLength < count) {
          log.losses.push_back(what + Format(": %ld values after the loop's end are dropped",
                                             count - loopStart - loopLength));
          sample.values.resize(loopStart + loopLength);
        }
        sample.looped = true;
        sample.pingPong = loopType == 2;
        sample.loopStartValue = loopStart;
      }
    }
    if (sample.values.empty()) {
      // An empty sample plays nothing; one silent value does the same and MXM can hold it.
      if (whole) log.notes.push_back(what + " is empty; it becomes one silent value");
      sample.values.assign(1, 0);
      sample.looped = false;
      sample.pingPong = false;
      sample.loopStartValue = 0;
    }
  }
  return true;
}

}  // namespace

bool ReadXm(const uint8_t* data, size_t size, ModuleModel& module, ConversionLog& log,
            std::string& error, ReleaseInput release) {
  Cursor in{data, size};
  module = ModuleModel();
  module.minimumPeriod = XmMinimumPeriod;
  module.maximumPeriod = XmMaximumPeriod;
  module.flags = FlagDeltaCoded;
  auto fail = [&](const std::string& reason) {
    error = reason;
    return false;
  };
  if (!in.Has(0, 80)) return fail("too short for an XM header");
  static const char Id[] = "extended module: ";
  for (int i = 0; i < 17; i++)
    if ((data[i] | 0x20) != (Id[i] | 0x20)) return fail("not an XM file (no \"Extended Module: \" at its start)");
  uint32_t version = in.U16(58);
  if (version < 0x0102 || version > 0x0104)
    return fail(Format("XM version 0x%04lx is not read (only 0x0102 to 0x0104)", version));
  XmFile f{in, version, log, XmSampleMemoryBytes, release};
  uint32_t headerSize = in.U32(60);
  uint32_t songLength = in.U16(64), restart = in.U16(66), channels = in.U16(68);
  uint32_t patternCount = in.U16(70), instrumentCount = in.U16(72), flags = in.U16(74);
  uint32_t speed = in.U16(76), tempo = in.U16(78);
  if (headerSize < 20) return fail("the XM header's size is wrong");
  if (songLength == 0 || songLength > 256) return fail(Format("song length %ld is not 1..256", songLength));
  if (channels == 0 || channels > uint32_t(MaxChannels))
    return fail(Format("%ld channels: MXM holds 1 to 32", channels));
  if (patternCount > 256) return fail(Format("%ld patterns: at most 256", patternCount));
  if (instrumentCount > 128) return fail(Format("%ld instruments: at most 128", instrumentCount));
  if (speed == 0 || speed > 255 || tempo == 0 || tempo > 255)
    return fail(Format("initial speed %ld / tempo %ld out of range", speed, tempo));
  module.channels = channels;
  module.speed = uint8_t(speed);
  module.tempo = uint8_t(tempo);
  if (flags & 1) module.flags |= FlagLinearFrequencies;
  uint32_t orderBytes = headerSize - 20 < 256 ? headerSize - 20 : 256;
  if (songLength > orderBytes) return fail("the order table is shorter than the song length");
  if (!in.Has(80, songLength)) return fail("the order table runs past the file");
  module.orders.assign(data + 80, data + 80 + songLength);
  // Period bounds other than FastTracker II's, as the XM writer puts them in the song title.
  char title[21] = {};
  std::memcpy(title, data + 17, 20);
  unsigned minimum = 0, maximum = 0;
  char end = 0;
  if (std::sscanf(title, "periods %u %u%c", &minimum, &maximum, &end) == 2 && minimum >= 1 &&
      minimum <= maximum && maximum <= 0x7FFFFFFF) {
    module.minimumPeriod = minimum;
    module.maximumPeriod = maximum;
    log.notes.push_back(Format("period bounds %ld..%ld from the song title", minimum, maximum));
  }
  if (restart >= songLength) {
    log.losses.push_back(Format("restart position %ld is past the song's %ld orders; 0 is used", restart, songLength));
    restart = 0;
  }
  module.restartOrder = restart;
  log.notes.push_back("module, instrument and sample names are not kept");
  if (version < 0x0104) log.notes.push_back(Format("read as XM version 0x%04lx", version));

  size_t at = 60 + size_t(headerSize);
  if (!in.Has(60, headerSize)) f.Cut(60, "inside the song's header");
  module.patterns.resize(patternCount);
  module.instruments.resize(instrumentCount);
  std::vector<std::vector<SampleHeader>> headers(instrumentCount);
  // Version 0x0104 keeps the patterns first, then each instrument with its samples' data.
  // The older versions keep the instruments' headers first, then the patterns, then the data
  // of every sample.
  auto readPatterns = [&]() {
    for (uint32_t n = 0; n < patternCount; n++)
      if (!ReadPattern(f, at, channels, n, module.patterns[n], error)) return false;
    return true;
  };
  if (version == 0x0104 && !readPatterns()) return false;
  for (uint32_t i = 0; i < instrumentCount; i++) {
    if (!ReadInstrumentHeaders(f, at, i, module.instruments[i], headers[i], error)) return false;
    if (version == 0x0104 && !ReadSampleData(f, at, i, module.instruments[i], headers[i], error)) return false;
  }
  if (version < 0x0104) {
    if (!readPatterns()) return false;
    for (uint32_t i = 0; i < instrumentCount; i++)
      if (!ReadSampleData(f, at, i, module.instruments[i], headers[i], error)) return false;
  }
  // Orders past the stored patterns play an empty 64-row pattern in FastTracker II.
  uint32_t highest = 0;
  for (uint8_t order : module.orders) highest = order > highest ? order : highest;
  if (highest >= module.patterns.size()) {
    log.notes.push_back(Format("orders name patterns up to %ld; empty 64-row patterns are added", highest));
    module.patterns.resize(highest + 1);
  }
  // Numbers past 128 name no instrument at all: dropped, so that what is kept is what MXM and XM
  // both mean by it.
  for (size_t p = 0; p < module.patterns.size(); p++) {
    std::vector<EventModel>& events = module.patterns[p].events;
    size_t kept = 0;
    for (EventModel event : events) {
      if ((event.fields & EventNoteInstrument) && event.instrument > MaxInstruments) {
        log.losses.push_back(Format("pattern %ld row %ld channel %ld: instrument %ld past 128 is dropped",
                                    long(p), long(event.row), long(event.channel), long(event.instrument)));
        event.instrument = 0;
        if (event.note == 0) event.fields = uint8_t(event.fields & ~EventNoteInstrument);
      }
      if (event.fields != 0) events[kept++] = event;
    }
    events.resize(kept);
  }
  // FastTracker II always has 128 instruments, those past the file's count empty: a number the
  // patterns use above the count is an instrument without samples there, not an ignored
  // number as in MXM. Empty instruments up to the highest number used keep that meaning.
  uint32_t used = 0;
  for (const PatternModel& pattern : module.patterns)
    for (const EventModel& event : pattern.events)
      if (event.instrument <= uint32_t(MaxInstruments) && event.instrument > used) used = event.instrument;
  if (used > module.instruments.size()) {
    log.notes.push_back(Format("patterns use instruments up to %ld of %ld; empty ones are added", used,
                               long(module.instruments.size())));
    InstrumentModel empty;
    empty.volumeEnvelope.value[0] = 64;
    empty.panningEnvelope.value[0] = 32;
    module.instruments.resize(used, empty);
  }
  return true;
}

bool ImportXm(const uint8_t* data, size_t size, bool lossy, std::vector<uint8_t>& image,
              ConversionLog& log, std::string& error, uint32_t sampleMemory) {
  ModuleModel module;
  if (!ReadXm(data, size, module, log, error)) return false;
  if (!lossy && !log.damage.empty()) {
    error = "the file is cut short: " + log.damage;
    return false;
  }
  if (!lossy && !log.losses.empty()) {
    error = "MXM cannot hold it exactly: " + log.losses.front() +
            (log.losses.size() > 1 ? Format(" (and %ld more)", long(log.losses.size() - 1)) : "");
    return false;
  }
  return WriteMxm(module, image, error, sampleMemory);
}

}  // namespace mxm
