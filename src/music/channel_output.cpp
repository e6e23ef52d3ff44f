// Each tick's end for every channel, in one place: fade-out, the volume and panning envelopes
// and auto-vibrato, then the final frequency, volume and panning, and what the card is told.
#include "music/card.h"
#include "music/periods.h"
#include "music/replayer.h"

namespace {

int32_t PointValue(const uint8_t* block, int point) {
  return int32_t(mxm::Read16(block + mxm::EnvPoints + 4 * point + 2));
}

// One tick of an envelope; returns its value << 8.
int32_t StepEnvelope(EnvelopeState& e, const uint8_t* block, bool released) {
  int last = block[mxm::EnvLastPoint];
  int sustain = block[mxm::EnvSustainPoint];
  int loopStart = block[mxm::EnvLoopStart], loopEnd = block[mxm::EnvLoopEnd];
  e.tick++;
  if (e.tick == PointPosition(block, e.target)) {
    int point = e.target;
    e.value8 = PointValue(block, point) << 8;
    // At the loop's end back to its start, unless that end is a released sustain point.
    if (loopEnd != mxm::EnvNone && point == loopEnd && !(point == sustain && released)) {
      point = loopStart;
      e.tick = PointPosition(block, point);
      e.value8 = PointValue(block, point) << 8;
    }
    bool hold = point == sustain && !released;
    if (point < last && !hold) {
      int32_t span = PointPosition(block, point + 1) - e.tick;
      e.target = uint8_t(point + 1);
      e.step8 = span > 0 ? ((PointValue(block, point + 1) - PointValue(block, point)) << 8) / span : 0;
    } else {
      e.target = uint8_t(point);  // held, or at the end: the counter runs past the point
      e.step8 = 0;
    }
  } else {
    e.value8 += e.step8;
  }
  if (e.value8 < 0) e.value8 = 0;
  if (e.value8 > 64 << 8) e.value8 = 64 << 8;
  return e.value8;
}

// The auto-vibrato waveforms, -64..64: 0 sine, 1 and 3 saws of opposite direction, 2 square.
int AutoVibratoWave(int waveform, uint8_t position) {
  constexpr uint8_t Quarter[65] = {  // round(64 sin(2 pi i / 256))
       0,  2,  3,  5,  6,  8,  9, 11, 12, 14, 16, 17, 19,
      20, 22, 23, 24, 26, 27, 29, 30, 32, 33, 34, 36, 37,
      38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
      52, 53, 54, 55, 56, 56, 57, 58, 59, 59, 60, 60, 61,
      61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};
  switch (waveform) {
    case 1: return (((position >> 1) + 64) & 127) - 64;
    case 2: return position > 127 ? 64 : -64;
    case 3: return ((64 - (position >> 1)) & 127) - 64;
    default: {
      // A sine that starts downwards in period (upwards in pitch).
      int quarter = position & 63;
      int index = (position & 64) ? 64 - quarter : quarter;
      int value = Quarter[index];
      return position < 128 ? -value : value;
    }
  }
}

}  // namespace

void ChannelUpdateOutput(PlayerChannel& channel) {
  PlayerState& p = *Player;
  const uint8_t* ins = channel.instrumentOffset ? Record(channel.instrumentOffset) : nullptr;
  bool released = channel.keyReleased;
  bool fading = released && channel.fadeVolume > 0;  // also on the tick the fade reaches 0
  if (released) {
    channel.fadeVolume -= channel.fadeOutSpeed;
    if (channel.fadeVolume < 0) channel.fadeVolume = 0;
  }
  int32_t envelopeVolume8 = 64 << 8, envelopePanning8 = 32 << 8;
  int32_t period = channel.outPeriod;
  if (ins) {
    if (ins[mxm::InsVolumeEnvelope + mxm::EnvLastPoint])
      envelopeVolume8 = StepEnvelope(channel.volumeEnvelope, ins + mxm::InsVolumeEnvelope, released);
    if (ins[mxm::InsPanningEnvelope + mxm::EnvLastPoint])
      envelopePanning8 = StepEnvelope(channel.panningEnvelope, ins + mxm::InsPanningEnvelope, released);
    uint32_t depth = ins[mxm::InsVibratoDepth];
    if (depth) {
      uint32_t amp8 = channel.autoVibratoAmp8;
      if (channel.autoVibratoSweep8) {
        if (!released) {
          amp8 += channel.autoVibratoSweep8;
          if ((amp8 >> 8) > depth) {
            amp8 = depth << 8;
            channel.autoVibratoSweep8 = 0;
          }
          channel.autoVibratoAmp8 = uint16_t(amp8);
        } else {
          amp8 = channel.autoVibratoSweep8;  // on purpose: a sweep cut short by key-off drops to one step
        }
      }
      int wave = AutoVibratoWave(ins[mxm::InsVibratoWaveform], channel.autoVibratoPosition);
      period += (wave * int32_t(amp8)) >> 14;
      channel.autoVibratoPosition = uint8_t(channel.autoVibratoPosition + ins[mxm::InsVibratoRate]);
    }
  }
  channel.finalPeriod = channel.period ? ClampPeriod(period) : 0;  // no pitch yet: no sound
  channel.frequency = PeriodFrequency(Linear(), channel.finalPeriod);

  // The final volume follows the channel's volume, envelope and fade-out, and takes the global
  // volume in force when one of them changes.
  bool volumeEnvelope = ins && ins[mxm::InsVolumeEnvelope + mxm::EnvLastPoint];
  if (channel.volumeTouched || volumeEnvelope || fading) {
    uint64_t level = uint64_t(channel.outVolume) * p.globalVolume * uint64_t(channel.fadeVolume) *
                     uint64_t(envelopeVolume8);  // at most 64 * 64 * 32768 * 16384 = 2^41
    channel.finalVolume = uint16_t(level * 65535 >> 41);
  }
  if (!channel.sampleOffset) channel.finalVolume = 0;
  channel.volumeTouched = 0;
  int pan = channel.panning, distance = pan < 128 ? 128 - pan : pan - 128;
  int finalPan = pan + ((((envelopePanning8 >> 8) - 32) * (128 - distance)) >> 5);
  channel.finalPanning = uint8_t(finalPan < 0 ? 0 : finalPan > 255 ? 255 : finalPan);
}

void SendChannelsToCard() {
  PlayerState& p = *Player;
  for (int c = 0; c < p.channelCount; c++) {
    PlayerChannel& channel = p.channels[c];
    if (channel.stop && !channel.trigger) CardStopVoice(c);
    if (channel.trigger && channel.sampleOffset) {
      const uint8_t* sample = Record(channel.sampleOffset);
      if (SampleValues(sample) == 0) {
        CardStopVoice(c);
      } else {
        CardStartVoice(c, mxm::Read24(sample + mxm::SmpStart), mxm::Read24(sample + mxm::SmpLoopStart),
                       mxm::Read24(sample + mxm::SmpEnd), sample[mxm::SmpMode], channel.startOffset);
      }
    }
    CardSetFrequency(c, channel.frequency);
    CardSetVolume(c, channel.finalVolume, channel.finalPanning);
  }
}

void SilenceCard() {
  for (int voice = 0; voice < CardVoiceCount; voice++) CardStopVoice(voice);
}
