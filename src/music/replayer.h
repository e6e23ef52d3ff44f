// What the replayer's files share: reading instrument and sample records of the loaded image,
// and the operations on a channel that rows, effects and the output all use.
#pragma once
#include <cstdint>

#include "music/mxm_format.h"
#include "music/player.h"

// Effect codes by their XM letters.
namespace fx {
constexpr uint8_t Arpeggio = 0x0, PortaUp = 0x1, PortaDown = 0x2, TonePorta = 0x3, Vibrato = 0x4,
                  TonePortaSlide = 0x5, VibratoSlide = 0x6, Tremolo = 0x7, Panning = 0x8,
                  SampleOffset = 0x9, VolumeSlide = 0xA, Jump = 0xB, Volume = 0xC, Break = 0xD,
                  Speed = 0xF, GlobalVolume = 0x10, GlobalSlide = 0x11, KeyOff = 0x14,
                  EnvelopePosition = 0x15, PanningSlide = 0x19, MultiRetrig = 0x1B, Tremor = 0x1D,
                  ExtraFine = 0x21;
constexpr uint8_t E(int x) { return uint8_t(mxm::ExtendedEffectBase + x); }
}  // namespace fx

inline const uint8_t* Record(uint32_t offset) { return Player->image + offset; }
inline bool Linear() { return Player->linearPeriods != 0; }
inline int ChannelIndex(const PlayerChannel& channel) { return int(&channel - Player->channels); }

// An envelope point's position in ticks: the sum of the ticks of the points before it.
inline int32_t PointPosition(const uint8_t* envelope, int point) {
  int32_t position = 0;
  for (int i = 0; i < point; i++) position += int32_t(mxm::Read16(envelope + mxm::EnvPoints + 4 * i));
  return position;
}

// The record of a valid instrument number (1..count), or 0.
uint32_t InstrumentRecord(uint8_t number);
// The values of a sample: 0 for an empty one.
uint32_t SampleValues(const uint8_t* sample);

int32_t ClampPeriod(int32_t period);
void SetVolume(PlayerChannel& channel, int volume);  // clamps to 0..64, also the output volume
void KeyOff(PlayerChannel& channel);
// A note without tone portamento: picks the sample through the key map (of `instrument`, or of
// the instrument in force when 0) and starts it; an instrument number also gives the sample's
// defaults and restarts the envelopes. Returns false when the transposed note is out of range
// and the row is to act as if it had no note.
bool TriggerNote(PlayerChannel& channel, uint8_t note, uint8_t instrument);
// Envelopes, fade-out, auto-vibrato, vibrato and tremolo back to the start of a note.
void RestartEnvelopes(PlayerChannel& channel);
void SetEnvelopePosition(EnvelopeState& envelope, const uint8_t* record, int position);
// The row's note, instrument and volume column on its first tick, and on the tick of a note
// delay (EDx) the row's event kept in the channel.
void StartRowNote(PlayerChannel& channel, const RowEvent& event);
void StartDelayedNote(PlayerChannel& channel);

// Effects.
void RowEffect(PlayerChannel& channel, const RowEvent& event);  // tick 0, effect column
void RowVolumeColumn(PlayerChannel& channel, uint8_t volume);    // tick 0, volume column
void TickVolumeColumn(PlayerChannel& channel);                   // other ticks
void TickEffect(PlayerChannel& channel);
void TonePortamento(PlayerChannel& channel);
void RunVibrato(PlayerChannel& channel);
void MultiRetrig(PlayerChannel& channel);
