// A channel's row: the note, instrument and volume column on the tick they take effect, with
// FastTracker II's rules for key-off, tone portamento, lone instrument numbers, notes out of
// range and note delays; key-off and the restart of envelopes.
#include <cstring>

#include "music/periods.h"
#include "music/replayer.h"

namespace {
constexpr int HighestNote = 118;  // A#9: transposed notes above it (or below C-0) are dropped

// A sample's relative pitch as a relative note and a finetune of -64..63 (1/128 semitone).
void SplitPitch(const uint8_t* sample, int* relativeNote, int* finetune) {
  int pitch = int16_t(mxm::Read16(sample + mxm::SmpRelativePitch));
  *relativeNote = (pitch + 128) >> 8;
  *finetune = (pitch - *relativeNote * 256) / 2;
}

// The volume and panning of the sample last started, as a new instrument number gives them.
void TakeSampleDefaults(PlayerChannel& channel) {
  SetVolume(channel, channel.sampleVolume);
  if (!Player->keepChannelPanning) channel.panning = channel.samplePanning;
}

}  // namespace

bool TriggerNote(PlayerChannel& channel, uint8_t note, uint8_t instrument) {
  channel.volumeTouched = 1;
  uint32_t record = InstrumentRecord(instrument ? instrument : channel.instrumentNumber);
  if (!record) {
    channel.stop = 1;
    channel.sampleOffset = 0;
    return true;
  }
  const uint8_t* ins = Record(record);
  uint32_t index = ins[mxm::InsKeyMap + note - 1];
  // The key map may name a sample the instrument lacks (every sample of an empty instrument):
  // as in FastTracker II that is an empty sample, of relative pitch 0, volume 0 and the centre,
  // and the note goes on as with any other, only it plays nothing.
  bool present = index < mxm::Read32(ins + mxm::InsSampleCount);
  uint32_t sampleAt = present ? record + mxm::InstrumentBytes + mxm::SampleRecordBytes * index : 0;
  const uint8_t* sample = present ? Record(sampleAt) : nullptr;
  int relativeNote = 0, finetune = 0;
  if (present) SplitPitch(sample, &relativeNote, &finetune);
  int realNote = note - 1 + relativeNote;
  // On purpose, as in FastTracker II: B-(-1) keeps the note before, and on a channel that has
  // had no pitch yet it has none either: the instrument and sample are taken, nothing sounds.
  bool unpitched = false;
  if (realNote == -1) {
    realNote = channel.realNote;
    unpitched = channel.period == 0;
  }
  // On purpose, as in FastTracker II: a note delay without a note of its own takes the last
  // note given even where that one was out of range, and then plays nothing new either.
  channel.delayNote = note;
  if (realNote < 0 || realNote > HighestNote) {
    // On purpose, as in FastTracker II: the note is dropped, but an instrument number beside it
    // still becomes the instrument in force, its envelopes, fade-out and auto-vibrato, while the
    // sample playing goes on.
    if (instrument) {
      channel.instrumentOffset = record;
      channel.fadeOutSpeed = uint16_t(mxm::Read16(ins + mxm::InsFadeOut));
    }
    return false;
  }

  if (instrument) channel.instrumentNumber = instrument;
  channel.lastNote = note;
  channel.freshInstrument = 0;
  channel.realNote = uint8_t(realNote);
  channel.instrumentOffset = record;
  channel.sampleOffset = sampleAt;
  channel.relativeNote = int8_t(relativeNote);
  channel.finetune = int8_t(finetune);
  if (channel.effect == fx::E(5)) channel.finetune = int8_t((channel.param & 15) * 16 - 128);
  channel.sampleVolume = present ? sample[mxm::SmpVolume] : 0;
  channel.samplePanning = present ? sample[mxm::SmpPanning] : 128;
  channel.period = unpitched ? 0 : NotePeriod(Linear(), realNote, channel.finetune);
  channel.outPeriod = channel.period;
  channel.trigger = present && !unpitched;
  channel.stop = !present || unpitched;
  channel.startOffset = 0;
  if (channel.effect == fx::SampleOffset) {
    // 9xx counts only beside a note without tone portamento, and only then is it remembered.
    if (channel.param) channel.sampleOffsetMemory = channel.param;
    channel.startOffset = uint32_t(channel.sampleOffsetMemory) << 8;
    if (!present || channel.startOffset >= SampleValues(sample)) {
      channel.trigger = 0;
      channel.stop = 1;  // an offset past the sample's end cuts the note
      channel.sampleOffset = 0;
    }
  }
  if (instrument) {
    channel.fadeOutSpeed = uint16_t(mxm::Read16(ins + mxm::InsFadeOut));
    TakeSampleDefaults(channel);
    RestartEnvelopes(channel);
  }
  return true;
}

namespace {

// A note beside tone portamento only sets where the slide goes. Where the instrument in force
// has no sample for the note (an empty instrument), FastTracker II still sets the target, of
// its empty sample's relative note 0 and finetune 0.
void SetPortamentoTarget(PlayerChannel& channel, uint8_t note) {
  int relativeNote = channel.relativeNote, finetune = channel.finetune;
  uint32_t record = InstrumentRecord(channel.instrumentNumber);
  const uint8_t* ins = record ? Record(record) : nullptr;
  bool emptyInstrument = ins && ins[mxm::InsKeyMap + note - 1] >= mxm::Read32(ins + mxm::InsSampleCount);
  if (emptyInstrument) relativeNote = 0, finetune = 0;
  int realNote = note - 1 + relativeNote;
  if ((!channel.sampleOffset && !emptyInstrument) || realNote < 0 || realNote > HighestNote) return;
  channel.targetPeriod = NotePeriod(Linear(), realNote, finetune);
  if (channel.targetPeriod == channel.period) channel.portaDirection = 0;
  else channel.portaDirection = channel.targetPeriod > channel.period ? 1 : 2;
}

}  // namespace

uint32_t InstrumentRecord(uint8_t number) {
  if (number == 0 || number > Player->instrumentCount) return 0;
  return mxm::Read32(Player->header + mxm::InstrumentOffsets + 4 * (number - 1));
}

uint32_t SampleValues(const uint8_t* sample) {
  uint32_t start = mxm::Read24(sample + mxm::SmpStart), end = mxm::Read24(sample + mxm::SmpEnd);
  uint32_t width = sample[mxm::SmpMode] & mxm::ModeSixteenBit ? 2 : 1;
  // An empty sample: its end just before its start (as 24-bit positions: one at 0 ends at
  // 0xFFFFFF or 0xFFFFFE).
  if (((end + width) & 0xFFFFFF) == start || end < start) return 0;
  return (end - start) / width + 1;
}

int32_t ClampPeriod(int32_t period) {
  if (period < Player->minimumPeriod) return Player->minimumPeriod;
  if (period > Player->maximumPeriod) return Player->maximumPeriod;
  return period;
}

void SetVolume(PlayerChannel& channel, int volume) {
  if (volume < 0) volume = 0;
  if (volume > 64) volume = 64;
  channel.volume = uint8_t(volume);
  channel.outVolume = uint8_t(volume);
  channel.volumeTouched = 1;
}

void KeyOff(PlayerChannel& channel) {
  channel.keyReleased = 1;
  const uint8_t* ins = channel.instrumentOffset ? Record(channel.instrumentOffset) : nullptr;
  if (!ins || ins[mxm::InsVolumeEnvelope + mxm::EnvLastPoint] == 0) {
    SetVolume(channel, 0);  // without a volume envelope key-off cuts the note
    return;
  }
  // A volume envelope held at its sustain point (or ended) reaches that point again on the next
  // tick and moves on from it. On purpose the panning envelope is left alone: as in
  // FastTracker II, one held at its sustain point before the key-off stays there.
  EnvelopeState& envelope = channel.volumeEnvelope;
  int32_t at = PointPosition(ins + mxm::InsVolumeEnvelope, envelope.target);
  if (envelope.tick >= at) envelope.tick = at - 1;
}

void RestartEnvelopes(PlayerChannel& channel) {
  channel.volumeTouched = 1;
  channel.keyReleased = 0;
  channel.fadeVolume = 32768;
  // On purpose, as in FastTracker II, an envelope starts over only where the instrument in
  // force has it: an empty instrument (numbers past the count) leaves the positions where they
  // were, to go on when a note without an instrument number brings an envelope back.
  const uint8_t* active = channel.instrumentOffset ? Record(channel.instrumentOffset) : nullptr;
  if (!active || active[mxm::InsVolumeEnvelope + mxm::EnvLastPoint])
    channel.volumeEnvelope = EnvelopeState{-1, 0, 0, 0, {}};
  if (!active || active[mxm::InsPanningEnvelope + mxm::EnvLastPoint])
    channel.panningEnvelope = EnvelopeState{-1, 0, 0, 0, {}};
  channel.autoVibratoPosition = 0;
  channel.autoVibratoAmp8 = 0;
  channel.autoVibratoSweep8 = 0;
  if (channel.instrumentOffset) {
    const uint8_t* ins = Record(channel.instrumentOffset);
    uint32_t depth = ins[mxm::InsVibratoDepth], sweep = ins[mxm::InsVibratoSweep];
    if (sweep) channel.autoVibratoSweep8 = uint16_t((depth << 8) / sweep);
    else channel.autoVibratoAmp8 = uint16_t(depth << 8);
  }
  if (!(channel.waveControl & 0x04)) channel.vibratoPosition = 0;
  if (!(channel.waveControl & 0x40)) channel.tremoloPosition = 0;
  channel.retrigCounter = 0;
  channel.tremorPosition = 0;
}

void SetEnvelopePosition(EnvelopeState& envelope, const uint8_t* block, int position) {
  // Leaves the envelope one tick before `position`, so this tick's step lands on it.
  int last = block[mxm::EnvLastPoint];
  envelope.tick = position - 1;
  envelope.step8 = 0;
  if (envelope.tick < 0) {
    envelope.target = 0;
    envelope.value8 = 0;
    return;
  }
  int point = 0;
  while (point < last && PointPosition(block, point + 1) <= envelope.tick) point++;
  int32_t value = int32_t(mxm::Read16(block + mxm::EnvPoints + 4 * point + 2));
  envelope.value8 = value << 8;
  if (point == last) {
    envelope.target = uint8_t(last);
    return;
  }
  int32_t from = PointPosition(block, point), span = PointPosition(block, point + 1) - from;
  int32_t next = int32_t(mxm::Read16(block + mxm::EnvPoints + 4 * (point + 1) + 2));
  envelope.target = uint8_t(point + 1);
  envelope.step8 = span > 0 ? ((next - value) << 8) / span : 0;
  envelope.value8 += envelope.step8 * (envelope.tick - from);
}

void StartRowNote(PlayerChannel& channel, const RowEvent& event) {
  uint8_t note = event.note, instrument = event.instrument, volume = event.volume;
  if (!InstrumentRecord(instrument)) instrument = 0;  // numbers above the count are ignored
  bool portamento = channel.effect == fx::TonePorta || channel.effect == fx::TonePortaSlide ||
                    (volume >> 4) == 0xF;
  // As in FastTracker II, a lone number on a channel that has played no note yet is taken up
  // by its next note, which plays that instrument with its sample's volume and panning.
  if (!instrument && note >= 1 && note <= 96 && !portamento) instrument = channel.freshInstrument;
  // On purpose, as in FastTracker II: beside a note with tone portamento an instrument number
  // stands for the instrument the channel already has, whichever number it names: the defaults
  // and the envelopes start over, and a later note without a number plays the old instrument.
  // (A lone number beside 3xx is a lone number: it is remembered.)
  if (instrument && portamento && note >= 1 && note <= 96) instrument = channel.instrumentNumber;
  if (note >= 1 && note <= 96) channel.noteGiven = 1;
  if (channel.effect == fx::KeyOff && channel.param == 0) {
    // K00 is a key-off, except beside volume-column tone portamento, which cancels it.
    if ((volume >> 4) == 0xF) channel.effect = 0;
    else note = mxm::NoteKeyOff;
  }
  if (note == mxm::NoteKeyOff) {
    KeyOff(channel);
    if (instrument) {
      channel.instrumentNumber = instrument;
      TakeSampleDefaults(channel);  // the default volume overrides the cut, the fade goes on
    }
  } else if (note >= 1 && note <= 96 && portamento) {
    SetPortamentoTarget(channel, note);
    if (instrument) {
      TakeSampleDefaults(channel);
      RestartEnvelopes(channel);
    }
  } else if (!(note >= 1 && note <= 96 && TriggerNote(channel, note, instrument)) && instrument) {
    // A lone instrument number (or one beside a note out of range): the defaults and the
    // fade-out of what is playing (on purpose, as in FastTracker II, not of the instrument
    // named) and a fresh start of the envelopes, without restarting the sample.
    channel.instrumentNumber = instrument;
    if (note == 0 && !channel.noteGiven) channel.freshInstrument = instrument;
    if (channel.instrumentOffset)
      channel.fadeOutSpeed = uint16_t(mxm::Read16(Record(channel.instrumentOffset) + mxm::InsFadeOut));
    TakeSampleDefaults(channel);
    RestartEnvelopes(channel);
  }
  RowVolumeColumn(channel, volume);
}

void StartDelayedNote(PlayerChannel& channel) {
  const RowEvent& event = channel.event;
  uint8_t instrument = InstrumentRecord(event.instrument) ? event.instrument : 0;
  // Without a note the last note given plays again; a key-off stays a key-off.
  uint8_t note = event.note ? event.note : channel.delayNote;
  if (!instrument && note >= 1 && note <= 96) instrument = channel.freshInstrument;
  if (note >= 1 && note <= 96) channel.noteGiven = 1;
  // The note starts even beside a volume-column portamento, which then slides on from it.
  if (note == mxm::NoteKeyOff) KeyOff(channel);
  else if (note >= 1 && note <= 96) TriggerNote(channel, note, instrument);
  if (instrument) {
    channel.instrumentNumber = instrument;
    TakeSampleDefaults(channel);
  }
  // On purpose, as in FastTracker II: the delayed tick starts the envelopes and the key again
  // whatever the note was, so a delayed key-off only cuts a note without a volume envelope.
  RestartEnvelopes(channel);
  // Of the volume column's first-tick commands only volume and panning are set on the delayed
  // tick: fine slides are lost, and so is a panning beside a delayed key-off.
  uint8_t column = event.volume;
  bool panning = (column >> 4) == 0xC;
  if ((column >= 0x10 && column <= 0x50) || (panning && note != mxm::NoteKeyOff))
    RowVolumeColumn(channel, column);
}

void ResetChannels() {
  PlayerState& p = *Player;
  std::memset(p.channels, 0, sizeof p.channels);
  for (int c = 0; c < mxm::MaxChannels; c++) {
    PlayerChannel& channel = p.channels[c];
    channel.panning = p.header[mxm::ChannelPanning + c];
    channel.volumeEnvelope.tick = -1;
    channel.panningEnvelope.tick = -1;
    channel.fadeVolume = 32768;
  }
}

void ChannelRowStart(PlayerChannel& channel, const RowEvent& rowEvent) {
  RowEvent event = rowEvent;
  if (event.effect >= mxm::FirstIgnoredEffect) {
    event.effect = 0;  // codes from 0x34 on do nothing
    event.param = 0;
  }
  // The pitch comes back after an arpeggio, or after a vibrato the new row does not go on with.
  bool wasVibrato = channel.effect == fx::Vibrato || channel.effect == fx::VibratoSlide;
  bool isVibrato = event.effect == fx::Vibrato || event.effect == fx::VibratoSlide;
  if ((channel.effect == fx::Arpeggio && channel.param != 0) || (wasVibrato && !isVibrato))
    channel.outPeriod = channel.period;

  channel.event = event;
  channel.effect = event.effect;
  channel.param = event.param;
  channel.volumeColumn = event.volume;
  if (event.effect == fx::E(0xD) && event.param != 0) return;  // all of it waits for the delay
  StartRowNote(channel, event);
  RowEffect(channel, event);
}
