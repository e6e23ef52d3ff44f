// An MXM module held in memory as plain tables, for the tools that build, convert and inspect
// modules (the module builder, the XM reader and writer, the mxm tool). The intro itself never
// uses it: the player reads the packed image directly.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "music/mxm_format.h"

namespace mxm {

// Points hold ticks to the next point and a value 0..64, as in the image.
struct Envelope {
  uint8_t lastPoint = 0;  // 0: no envelope
  uint8_t sustainPoint = EnvNone;
  uint8_t loopStart = 0;
  uint8_t loopEnd = EnvNone;
  uint16_t ticks[EnvelopePoints] = {};
  uint16_t value[EnvelopePoints] = {};
  friend bool operator==(const Envelope&, const Envelope&) = default;
};

struct SampleModel {
  bool sixteenBit = false;
  bool looped = false;
  bool pingPong = false;
  uint32_t loopStartValue = 0;  // counted in values from the sample's start; the loop ends at
                                // the last value
  uint8_t volume = 64;
  uint8_t panning = 128;
  int16_t relativePitch = 0;    // 1/256 semitone
  std::vector<int16_t> values;  // decoded values, -128..127 for 8-bit samples
  friend bool operator==(const SampleModel&, const SampleModel&) = default;
};

struct InstrumentModel {
  uint8_t keyMap[96] = {};
  uint16_t fadeOut = 0;
  uint8_t vibratoWaveform = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  Envelope volumeEnvelope, panningEnvelope;
  std::vector<SampleModel> samples;
  friend bool operator==(const InstrumentModel&, const InstrumentModel&) = default;
};

// One channel event; `fields` holds the header bits EventNoteInstrument, EventVolume and
// EventEffect that say which bytes follow.
struct EventModel {
  uint32_t row = 0;
  uint8_t channel = 0;
  uint8_t fields = 0;
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
  friend bool operator==(const EventModel&, const EventModel&) = default;
};

struct PatternModel {
  uint32_t rows = 64;
  std::vector<EventModel> events;  // by row, then by channel, strictly increasing
  friend bool operator==(const PatternModel&, const PatternModel&) = default;
};

struct ModuleModel {
  uint32_t restartOrder = 0;
  uint32_t channels = 32;
  uint8_t speed = 6, tempo = 125;
  uint8_t flags = FlagDeltaCoded;
  uint32_t minimumPeriod = 107, maximumPeriod = 438272;
  uint8_t channelPanning[MaxChannels];
  std::vector<uint8_t> orders;
  std::vector<PatternModel> patterns;
  std::vector<InstrumentModel> instruments;  // instrument 1 first
  ModuleModel() {
    for (uint8_t& pan : channelPanning) pan = 128;
  }
  friend bool operator==(const ModuleModel&, const ModuleModel&) = default;
};

// What a conversion between XM and MXM could not carry over exactly (losses: refused unless
// the caller accepts them) and what it changed without changing the sound (notes).
// damage says where a file read anyway ended early (empty: it is whole).
struct ConversionLog {
  std::vector<std::string> losses;
  std::vector<std::string> notes;
  std::string damage;
  size_t damageOffset = 0;
};

// Lays the module out as header, each instrument record followed by its sample records, the
// patterns in pattern order, then the sample data block (8-bit samples, then 16-bit ones, in
// instrument order), with no gaps. Samples are delta-coded when flags has FlagDeltaCoded.
// Returns false with a reason when the module does not fit the format. sampleMemory is the most
// sample data the image may bring (more than an MXM file's for an XM module read to be played).
bool WriteMxm(const ModuleModel& module, std::vector<uint8_t>& image, std::string& error,
              uint32_t sampleMemory = MxmSampleMemoryBytes);
// The same, emptying each sample's values once they are in the image, so that the samples are
// held about once while the image is laid out (the module's samples are then gone).
bool WriteMxmReleasing(ModuleModel& module, std::vector<uint8_t>& image, std::string& error,
                       uint32_t sampleMemory = MxmSampleMemoryBytes);

// Reads an image into the tables: exactly the images ValidateModule accepts with sampleMemory
// XmSampleMemoryBytes (an MXM file's own 1 MiB rule is the caller's to check), which WriteMxm
// with the same sampleMemory writes back as the same tables. Returns false with the validator's
// reason and the byte offset at fault otherwise.
bool ReadMxm(const uint8_t* image, size_t size, ModuleModel& module, std::string& error);

// A message with up to four whole numbers in it, for the conversion logs and errors.
inline std::string Format(const char* format, long a = 0, long b = 0, long c = 0, long d = 0) {
  char text[240];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace mxm
