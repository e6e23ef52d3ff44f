// The emulated card's voices: what each of the 32 voices plays and how loud, plus one ramp-out
// slot per voice that fades the sound a voice was cut from. Written by the Card* operations
// (between ticks) and by CardMix (positions, ramps); read by nothing else.
#pragma once
#include <cstdint>

#include "music/card.h"
#include "music/mxm_format.h"

// Positions are 32.32 fixed point in sample values counted from the sample's start. For a
// ping-pong loop the position runs on through an unfolded copy of the loop played backwards:
// values lastValue + 1 .. lastValue + loopValues mirror the loop, after which it wraps.
struct CardVoice {
  uint32_t startByte;       // card address of value 0
  uint32_t loopValue;       // first value of the loop
  uint32_t lastValue;       // the last value, also the loop end
  uint8_t mode;             // the module's sample mode bits
  uint8_t playing;          // 1 while the voice produces sound
  uint8_t releasing;        // 1 in a ramp-out slot: ends when its gains reach 0
  uint8_t reserved;
  uint64_t positionX32;
  double valuesPerSecond;
  uint64_t stepX32;         // position increment per output frame at stepRate
  uint32_t stepRate;        // output rate stepX32 was computed for (0: not yet)
  int32_t targetLeft16;     // gains the player asked for, 16.16 (65536 = unit gain)
  int32_t targetRight16;
  int32_t gainLeft16;       // gains now, ramping towards the targets
  int32_t gainRight16;
  int32_t rampLeft16;       // increments per frame while rampFrames > 0
  int32_t rampRight16;
  uint32_t rampFrames;
  int32_t rampToLeft16;     // the targets the running (or last) ramp heads for
  int32_t rampToRight16;
};
static_assert(sizeof(CardVoice) == 80);

// Slots 0..31 are the voices; slot 32 + v is voice v's ramp-out slot.
constexpr int CardSlotCount = CardVoiceCount * 2;
extern CardVoice CardVoices[CardSlotCount];

// The ramp policy in force, and what CardTickEnds needs to know of the tick's start.
struct CardRampState {
  CardRampPolicy policy;
  uint8_t reserved[7];
  uint64_t positionBefore[CardVoiceCount];  // each voice's position when the tick began
};
extern CardRampState CardRamps;

// Mixing level of one voice at full volume before panning (about -12 dB), so that a few loud
// voices together stay below full scale.
constexpr double CardVoiceGain = 0.25;

// Frames over which a gain change is spread: 64 at 48 kHz (1.3 ms).
inline uint32_t CardRampFrames(uint32_t rate) { return rate / 750 > 0 ? rate / 750 : 1; }

// Values in the voice's loop (0 without a loop).
inline uint32_t CardLoopValues(const CardVoice& voice) {
  return voice.mode & mxm::ModeLooped ? voice.lastValue - voice.loopValue + 1 : 0;
}
