// The card's ramp policies. Short ramps are the mixer's own (PrepareSlot, card_mix.cpp). For
// FastTracker II's ramps, used to hold our sound against its recordings, a new sample fades in
// (and the sound it cuts fades out) over 5 ms, as does a key-off's cut, and any other change of
// a voice's volume or panning glides over the whole tick to the next one: set here at each
// tick's end, the mixer then leaves these glides alone, as their targets are met.
#include "music/card.h"
#include "music/card_state.h"

CardRampState CardRamps;

namespace {

// Sets a slot's gains to glide from where they are to its targets over `frames` frames.
void Glide(CardVoice& v, uint32_t frames) {
  if (frames == 0) frames = 1;
  v.rampToLeft16 = v.targetLeft16;
  v.rampToRight16 = v.targetRight16;
  v.rampLeft16 = (v.targetLeft16 - v.gainLeft16) / int32_t(frames);
  v.rampRight16 = (v.targetRight16 - v.gainRight16) / int32_t(frames);
  v.rampFrames = frames;
}

bool Retargeted(const CardVoice& v) {
  return v.targetLeft16 != v.rampToLeft16 || v.targetRight16 != v.rampToRight16;
}

}  // namespace

void CardSetRampPolicy(CardRampPolicy policy) { CardRamps.policy = policy; }

CardRampPolicy CardRampPolicyInForce() { return CardRamps.policy; }

void CardTickBegins() {
  if (CardRamps.policy != CardRampPolicy::FastTracker) return;
  for (int c = 0; c < CardVoiceCount; c++) CardRamps.positionBefore[c] = CardVoices[c].positionX32;
}

void CardTickEnds(uint32_t tickFrames, uint32_t rate, uint32_t keyOffVoices) {
  if (CardRamps.policy != CardRampPolicy::FastTracker) return;
  const uint32_t quick = rate / 200;  // 5 ms
  for (int c = 0; c < CardVoiceCount; c++) {
    CardVoice& v = CardVoices[c];
    CardVoice& out = CardVoices[CardVoiceCount + c];
    // A start puts the position at its first value, which a running voice never lands on
    // again exactly between two ticks.
    bool started = v.playing && v.gainLeft16 == 0 && v.gainRight16 == 0 && v.rampFrames == 0 &&
                   v.positionX32 != CardRamps.positionBefore[c];
    if (out.playing && out.releasing && Retargeted(out)) Glide(out, quick);
    if (!v.playing) continue;
    // A key-off that cuts the volume (no volume envelope) fades out as quickly as a start.
    bool cut = (keyOffVoices >> c & 1) && v.targetLeft16 == 0 && v.targetRight16 == 0;
    if (started || cut) Glide(v, quick);
    else if (Retargeted(v)) Glide(v, tickFrames);
  }
}
