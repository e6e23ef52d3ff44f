// The MXM module layout: a 1,872-byte header, instrument records each followed by its sample
// records, packed patterns and one block of sample data. All multi-byte fields are
// little-endian and all offsets count from the image's first byte. Read fields with the
// helpers below; the image need not be aligned.
#pragma once
#include <cstdint>
#include <cstring>

namespace mxm {

constexpr uint32_t HeaderBytes = 0x750;  // 1,872
constexpr uint32_t InstrumentBytes = 0x100;
constexpr uint32_t SampleRecordBytes = 16;
constexpr int MaxChannels = 32;
constexpr int MaxOrders = 256;
constexpr int MaxInstruments = 128;
constexpr int MaxPatterns = 256;
constexpr int EnvelopePoints = 12;
constexpr int NoteKeyOff = 97;
constexpr uint8_t FirstIgnoredEffect = 0x34;
constexpr uint8_t ExtendedEffectBase = 0x24;  // E0..EF are 0x24..0x33, parameter 0..15

// Header fields.
constexpr uint32_t Magic = 0x00;             // "MXM\0"
constexpr uint32_t OrderCount = 0x04;        // u32
constexpr uint32_t RestartOrder = 0x08;      // u32
constexpr uint32_t ChannelCount = 0x0C;      // u32, at most 32
constexpr uint32_t PatternCount = 0x10;      // u32
constexpr uint32_t InstrumentCount = 0x14;   // u32, instruments 1..count are valid
constexpr uint32_t InitialSpeed = 0x18;      // u8, ticks per row
constexpr uint32_t InitialTempo = 0x19;      // u8, BPM
constexpr uint32_t Flags = 0x1A;             // u8
constexpr uint32_t SampleDataOffset = 0x1C;  // u32
constexpr uint32_t SampleBytes8 = 0x20;      // u32, bytes of 8-bit data at the block's start
constexpr uint32_t SampleValues16 = 0x24;    // u32, 16-bit values after them
constexpr uint32_t MinimumPeriod = 0x28;     // u32
constexpr uint32_t MaximumPeriod = 0x2C;     // u32
constexpr uint32_t ChannelPanning = 0x30;    // 32 x u8, 128 the centre
constexpr uint32_t OrderTable = 0x50;        // 256 x u8
constexpr uint32_t InstrumentOffsets = 0x150;  // 128 x u32, instruments 1..128, 0 for none
constexpr uint32_t PatternOffsets = 0x350;   // 256 x u32, patterns 0..255, 0 for none

constexpr uint8_t FlagLinearFrequencies = 0x01;
constexpr uint8_t FlagKeepChannelPanning = 0x02;  // a new instrument leaves the panning alone
constexpr uint8_t FlagDeltaCoded = 0x04;

// Instrument record fields (offsets within the record).
constexpr uint32_t InsSampleCount = 0x00;     // u32
constexpr uint32_t InsKeyMap = 0x04;          // 96 x u8, sample index for notes 1..96
constexpr uint32_t InsFadeOut = 0x64;         // u16
constexpr uint32_t InsVibratoWaveform = 0x66; // u8: Vibrato* below
constexpr uint32_t InsVibratoSweep = 0x67;
constexpr uint32_t InsVibratoDepth = 0x68;
constexpr uint32_t InsVibratoRate = 0x69;
constexpr uint32_t InsVolumeEnvelope = 0x6A;  // envelope block, see below
constexpr uint32_t InsPanningEnvelope = 0x9E;
constexpr uint32_t InsReserved = 0xD2;        // 46 zero bytes
constexpr uint32_t InsSamples = 0x100;        // the sample records follow

// Auto-vibrato waveforms. The numbering is that of the vibrato effect's waveforms (E4x), not
// XM's instrument field (0 sine, 1 square, 2 ramp down, 3 ramp up): conversions map between them.
constexpr uint8_t VibratoSine = 0;
constexpr uint8_t VibratoRampDown = 1;
constexpr uint8_t VibratoSquare = 2;
constexpr uint8_t VibratoRampUp = 3;

// FastTracker II's period bounds, which a module converted from XM carries: its slides stop at
// period 1 and at 31,999, on either frequency table.
constexpr uint32_t XmMinimumPeriod = 1;
constexpr uint32_t XmMaximumPeriod = 31999;

// Sample data an MXM module may bring: the card's memory. The image an XM module is read into
// for playing may bring more, up to XmSampleMemoryBytes, for which the card is made larger.
constexpr uint32_t MxmSampleMemoryBytes = 1u << 20;
constexpr uint32_t XmSampleMemoryBytes = 256u << 20;

// Envelope block: last point (0: none), sustain point (255: none), loop start, loop end
// (255: no loop), then 12 points of (u16 ticks to the next point, u16 value 0..64).
constexpr uint32_t EnvLastPoint = 0;
constexpr uint32_t EnvSustainPoint = 1;
constexpr uint32_t EnvLoopStart = 2;
constexpr uint32_t EnvLoopEnd = 3;
constexpr uint32_t EnvPoints = 4;
constexpr uint8_t EnvNone = 255;

// Sample record fields. Positions are byte positions in the sample data block (which is also
// the card's address space); a 16-bit value occupies the two bytes from its position.
constexpr uint32_t SmpStart = 0;          // u24, first value
constexpr uint32_t SmpLoopStart = 3;      // u24, 0 when not looped
constexpr uint32_t SmpEnd = 6;            // u24, last value, also the loop end
constexpr uint32_t SmpMode = 9;           // u8
constexpr uint32_t SmpVolume = 10;        // u8, 0..64
constexpr uint32_t SmpPanning = 11;       // u8, 128 the centre
constexpr uint32_t SmpRelativePitch = 12; // s16, 1/256 semitone, added to (note - 1) * 256
constexpr uint32_t SmpReserved = 14;

constexpr uint8_t ModeSixteenBit = 0x04;
constexpr uint8_t ModeLooped = 0x08;
constexpr uint8_t ModePingPong = 0x10;

// Channel event header byte.
constexpr uint8_t EventChannelMask = 0x1F;
constexpr uint8_t EventNoteInstrument = 0x20;
constexpr uint8_t EventVolume = 0x40;
constexpr uint8_t EventEffect = 0x80;

inline uint32_t Read8(const uint8_t* p) { return p[0]; }
inline uint32_t Read16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
inline uint32_t Read24(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16); }
inline uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Write16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Write24(uint8_t* p, uint32_t v) {
  Write16(p, v);
  p[2] = uint8_t(v >> 16);
}
inline void Write32(uint8_t* p, uint32_t v) {
  Write16(p, v);
  Write16(p + 2, v >> 16);
}

}  // namespace mxm
