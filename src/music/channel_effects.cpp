// The effect column and the volume column: what each does on a row's first tick and on the
// ticks after it, with FastTracker II's effect memories and quirks.
#include "music/periods.h"
#include "music/replayer.h"

namespace {

// ProTracker's vibrato and tremolo quarter-wave, as FastTracker II uses it.
constexpr uint8_t VibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                     224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                     212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

uint8_t Memory(uint8_t param, uint8_t* memory) {
  if (param) *memory = param;
  return *memory;
}

// Axy: up by x, or else down by y.
void VolumeSlide(PlayerChannel& channel, uint8_t param) {
  if (param >> 4) SetVolume(channel, channel.volume + (param >> 4));
  else SetVolume(channel, channel.volume - (param & 15));
}

void SetPeriod(PlayerChannel& channel, int32_t period) {
  channel.period = ClampPeriod(period);
  channel.outPeriod = channel.period;
}

void RunTremolo(PlayerChannel& channel) {
  uint8_t position = channel.tremoloPosition;
  int value = VibratoSine[(position >> 2) & 31];
  switch ((channel.waveControl >> 4) & 3) {
    case 0: break;
    case 1:
      value = ((position >> 2) & 31) << 3;
      // On purpose: FastTracker II turns this ramp over by the vibrato's position.
      if (channel.vibratoPosition >= 128) value = 255 - value;
      break;
    default: value = 255; break;
  }
  value = (value * channel.tremoloDepth) >> 6;
  int volume = position < 128 ? channel.volume + value : channel.volume - value;
  channel.outVolume = uint8_t(volume < 0 ? 0 : volume > 64 ? 64 : volume);
  channel.volumeTouched = 1;
  channel.tremoloPosition = uint8_t(position + channel.tremoloSpeed);
}

// Txy: x + 1 ticks on, y + 1 ticks off.
void RunTremor(PlayerChannel& channel) {
  uint8_t param = Memory(channel.param, &channel.tremorParam);
  bool on = channel.tremorPosition & 0x80;
  int count = (channel.tremorPosition & 0x7F) - 1;
  if (count < 0) {
    on = !on;
    count = on ? param >> 4 : param & 15;
  }
  channel.tremorPosition = uint8_t((on ? 0x80 : 0) | count);
  channel.outVolume = on ? channel.volume : 0;
  channel.volumeTouched = 1;
}

// A retrigger plays the last note again as a note without an instrument number would: the
// sample comes from the instrument number in force, which may have changed since.
void RestartNote(PlayerChannel& channel) {
  if (channel.lastNote) TriggerNote(channel, channel.lastNote, 0);
}

// E9x: on purpose the envelopes, fade-out and key start over as well (as in FastTracker II),
// though the volume stays as it is.
void Retrigger(PlayerChannel& channel) {
  RestartNote(channel);
  if (channel.trigger) RestartEnvelopes(channel);
}

// A global volume change reaches this channel and the ones to its right on this tick; on
// purpose, as in FastTracker II, the ones to its left take it only when their own volume next
// changes.
void TouchVolumesFrom(const PlayerChannel& channel) {
  for (int c = ChannelIndex(channel); c < Player->channelCount; c++) Player->channels[c].volumeTouched = 1;
}

// The tick within the row, counted from 0.
int RowTick() { return Player->tick; }

}  // namespace

void RunVibrato(PlayerChannel& channel) {
  uint8_t position = channel.vibratoPosition;
  int value = VibratoSine[(position >> 2) & 31];
  switch (channel.waveControl & 3) {
    case 0: break;
    case 1:
      value = ((position >> 2) & 31) << 3;
      if (position >= 128) value = 255 - value;
      break;
    default: value = 255; break;
  }
  value = (value * channel.vibratoDepth) >> 5;
  channel.outPeriod = position < 128 ? channel.period + value : channel.period - value;
  channel.vibratoPosition = uint8_t(position + channel.vibratoSpeed);
}

void TonePortamento(PlayerChannel& channel) {
  if (channel.targetPeriod == 0) return;  // no note to slide to yet
  if (channel.portaDirection == 2) {
    channel.period -= channel.portaSpeed;
    if (channel.period <= channel.targetPeriod) {
      channel.period = channel.targetPeriod;
      channel.portaDirection = 1;  // on purpose: reaching the target turns the direction
    }
  } else {
    channel.period += channel.portaSpeed;
    if (channel.period >= channel.targetPeriod) {
      channel.period = channel.targetPeriod;
      channel.portaDirection = 1;
    }
  }
  channel.outPeriod = channel.glissando ? SnapPeriod(Linear(), channel.period, channel.finetune, 0)
                                        : channel.period;
}

void MultiRetrig(PlayerChannel& channel) {
  uint8_t count = uint8_t(channel.retrigCounter + 1);
  if (count < channel.retrigSpeed) {
    channel.retrigCounter = count;
    return;
  }
  channel.retrigCounter = 0;
  int v = channel.volume;
  switch (channel.retrigVolume) {
    case 0x1: v -= 1; break;
    case 0x2: v -= 2; break;
    case 0x3: v -= 4; break;
    case 0x4: v -= 8; break;
    case 0x5: v -= 16; break;
    case 0x6: v = (v >> 1) + (v >> 3) + (v >> 4); break;
    case 0x7: v >>= 1; break;
    case 0x9: v += 1; break;
    case 0xA: v += 2; break;
    case 0xB: v += 4; break;
    case 0xC: v += 8; break;
    case 0xD: v += 16; break;
    case 0xE: v = (v >> 1) + v; break;
    case 0xF: v += v; break;
    default: break;
  }
  SetVolume(channel, v);
  uint8_t column = channel.volumeColumn;
  if (column >= 0x10 && column <= 0x50) SetVolume(channel, column - 0x10);
  if ((column >> 4) == 0xC) channel.panning = uint8_t((column & 15) << 4);
  RestartNote(channel);
}

void RowVolumeColumn(PlayerChannel& channel, uint8_t column) {
  uint8_t x = column & 15;
  switch (column >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4: case 0x5:
      if (column <= 0x50) SetVolume(channel, column - 0x10);
      break;
    case 0x8: SetVolume(channel, channel.volume - x); break;
    case 0x9: SetVolume(channel, channel.volume + x); break;
    case 0xA: if (x) channel.vibratoSpeed = uint8_t(x * 4); break;
    case 0xC: channel.panning = uint8_t(x << 4); break;
    case 0xF: if (x) channel.portaSpeed = uint16_t(x << 6); break;
    default: break;
  }
}

void TickVolumeColumn(PlayerChannel& channel) {
  uint8_t column = channel.volumeColumn, x = column & 15;
  switch (column >> 4) {
    case 0x6: SetVolume(channel, channel.volume - x); break;
    case 0x7: SetVolume(channel, channel.volume + x); break;
    case 0xB:
      if (x) channel.vibratoDepth = x;  // remembered only where the row has later ticks
      RunVibrato(channel);
      break;
    case 0xD: channel.panning = uint8_t(channel.panning < x ? 0 : channel.panning - x); break;
    case 0xE: channel.panning = uint8_t(channel.panning + x > 255 ? 255 : channel.panning + x); break;
    case 0xF: TonePortamento(channel); break;
    default: break;
  }
}

void RowEffect(PlayerChannel& channel, const RowEvent& event) {
  PlayerState& p = *Player;
  uint8_t param = channel.param;
  switch (channel.effect) {
    case fx::TonePorta:
      // Beside a volume-column portamento the parameter is ignored (both then slide).
      if (param && (channel.volumeColumn >> 4) != 0xF) channel.portaSpeed = uint16_t(param * 4);
      break;
    case fx::Panning: channel.panning = param; break;
    case fx::Volume: SetVolume(channel, param > 64 ? 64 : param); break;
    case fx::GlobalVolume:
      p.globalVolume = uint8_t(param > 64 ? 64 : param);
      TouchVolumesFrom(channel);
      break;
    case fx::EnvelopePosition:
      if (channel.instrumentOffset) {
        const uint8_t* ins = Record(channel.instrumentOffset);
        const uint8_t* volume = ins + mxm::InsVolumeEnvelope;
        if (volume[mxm::EnvLastPoint]) SetEnvelopePosition(channel.volumeEnvelope, volume, param);
        // On purpose: the panning envelope follows only when the volume envelope has a
        // sustain point, as in FastTracker II.
        const uint8_t* panning = ins + mxm::InsPanningEnvelope;
        if (volume[mxm::EnvSustainPoint] != mxm::EnvNone && panning[mxm::EnvLastPoint])
          SetEnvelopePosition(channel.panningEnvelope, panning, param);
      }
      break;
    case fx::MultiRetrig:
      if (param & 15) channel.retrigSpeed = param & 15;
      if (param >> 4) channel.retrigVolume = param >> 4;
      {
        // The first tick counts too, but on purpose, as in FastTracker II, only when the
        // volume column is empty, or on a row without a note or instrument number sets the
        // panning or the volume 0 (FastTracker II's recording in RetrigTick0.xm: a volume of
        // 64 there does not count).
        uint8_t column = channel.volumeColumn;
        bool counts = column == 0x10 || (column >> 4) == 0xC;
        if (column == 0 || (counts && !event.note && !event.instrument))
          MultiRetrig(channel);
      }
      break;
    case fx::ExtraFine:
      if ((param >> 4) == 1) SetPeriod(channel, channel.period - Memory(param & 15, &channel.extraFineUpSpeed));
      if ((param >> 4) == 2) SetPeriod(channel, channel.period + Memory(param & 15, &channel.extraFineDownSpeed));
      break;
    case fx::E(0x1): SetPeriod(channel, channel.period - 4 * Memory(param, &channel.finePortaUpSpeed)); break;
    case fx::E(0x2): SetPeriod(channel, channel.period + 4 * Memory(param, &channel.finePortaDownSpeed)); break;
    case fx::E(0x3): channel.glissando = param; break;
    case fx::E(0x4): channel.waveControl = uint8_t((channel.waveControl & 0xF0) | param); break;
    case fx::E(0x7): channel.waveControl = uint8_t((channel.waveControl & 0x0F) | param << 4); break;
    case fx::E(0x9):
      // E90 restarts the sample on the first tick, as a note without an instrument would.
      if (param == 0 && event.note == 0) RestartNote(channel);
      break;
    case fx::E(0xA): SetVolume(channel, channel.volume + Memory(param, &channel.fineVolumeUpSpeed)); break;
    case fx::E(0xB): SetVolume(channel, channel.volume - Memory(param, &channel.fineVolumeDownSpeed)); break;
    case fx::E(0xC): if (param == 0) SetVolume(channel, 0); break;
    case fx::Jump:
    case fx::Break:
    case fx::Speed:
    case fx::E(0x6):
    case fx::E(0xE): SongRowEffect(channel, channel.effect, param); break;
    default: break;
  }
}

void TickEffect(PlayerChannel& channel) {
  PlayerState& p = *Player;
  uint8_t param = channel.param;
  switch (channel.effect) {
    case fx::Arpeggio: {
      if (!param) break;
      // On purpose the note follows the row's countdown, as in FastTracker II: base, x, y from
      // the row's end backwards; its table ends after 16 ticks, and on longer rows the tick
      // 16 before the end plays the base and earlier ones the y note. The x and y ticks snap
      // the period to the semitone grid even for a step of 0.
      int step = p.timer > 16 ? 2 : p.timer == 16 ? 0 : p.timer % 3;
      int semitones = step == 1 ? param >> 4 : param & 15;
      channel.outPeriod = step ? SnapPeriod(Linear(), channel.period, channel.finetune, semitones)
                               : channel.period;
      break;
    }
    case fx::PortaUp: SetPeriod(channel, channel.period - 4 * Memory(param, &channel.portaUpSpeed)); break;
    case fx::PortaDown: SetPeriod(channel, channel.period + 4 * Memory(param, &channel.portaDownSpeed)); break;
    case fx::TonePorta: TonePortamento(channel); break;
    case fx::Vibrato:
      if (param >> 4) channel.vibratoSpeed = uint8_t((param >> 4) * 4);
      if (param & 15) channel.vibratoDepth = param & 15;
      RunVibrato(channel);
      break;
    case fx::TonePortaSlide:
      TonePortamento(channel);
      VolumeSlide(channel, Memory(param, &channel.volumeSlideSpeed));
      break;
    case fx::VibratoSlide:
      RunVibrato(channel);
      VolumeSlide(channel, Memory(param, &channel.volumeSlideSpeed));
      break;
    case fx::Tremolo:
      if (param >> 4) channel.tremoloSpeed = uint8_t((param >> 4) * 4);
      if (param & 15) channel.tremoloDepth = param & 15;
      RunTremolo(channel);
      break;
    case fx::VolumeSlide: VolumeSlide(channel, Memory(param, &channel.volumeSlideSpeed)); break;
    case fx::GlobalSlide: {
      uint8_t speed = Memory(param, &channel.globalSlideSpeed);
      int volume = speed >> 4 ? p.globalVolume + (speed >> 4) : p.globalVolume - (speed & 15);
      p.globalVolume = uint8_t(volume < 0 ? 0 : volume > 64 ? 64 : volume);
      TouchVolumesFrom(channel);
      break;
    }
    case fx::KeyOff: if (RowTick() == param) KeyOff(channel); break;
    case fx::PanningSlide: {
      uint8_t speed = Memory(param, &channel.panningSlideSpeed);
      int panning = speed >> 4 ? channel.panning + (speed >> 4) : channel.panning - (speed & 15);
      channel.panning = uint8_t(panning < 0 ? 0 : panning > 255 ? 255 : panning);
      break;
    }
    case fx::MultiRetrig: MultiRetrig(channel); break;
    case fx::Tremor: RunTremor(channel); break;
    case fx::E(0x9): if (param && RowTick() % param == 0) Retrigger(channel); break;
    case fx::E(0xC): if (RowTick() == param) SetVolume(channel, 0); break;
    default: break;
  }
}

void ChannelTickEffects(PlayerChannel& channel) {
  // The volume column first: on a note delay's tick its slide or portamento runs before the
  // note starts, so an instrument number's default volume or the new note's pitch wins.
  TickVolumeColumn(channel);
  if (channel.effect == fx::E(0xD) && channel.param != 0 && RowTick() == channel.param)
    StartDelayedNote(channel);
  TickEffect(channel);
}
