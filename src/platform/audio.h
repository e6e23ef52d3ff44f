// The sound's vocabulary shared by the music's renderer and the hosts: where the sound goes, the
// rate of sound files, and the output frame at which a timer time sounds.
#pragma once
#include <cstdint>

#include "platform/platform.h"

constexpr uint32_t AudioFileRate = 48000;  // the rate of --wav and recorded sound tracks

enum class AudioOutputKind : uint8_t {
  Silent,  // no sound is rendered; the player runs its ticks on the host's clock
  Device,  // the live device's callback renders and runs the ticks
  Track,   // the headless host pulls rendered frames up to its virtual clock
};

// The first output frame at or after timer time t (timer ticks since MusicStart): frame n
// sounds at n * TimerHz / rate.
inline int64_t AudioFrameAt(int64_t t, uint32_t rate) {
  return (t * int64_t(rate) + TimerHz - 1) / TimerHz;
}

// The renderer's two entry points, handed to the host when the sound starts: the live device's
// thread asks for frames, the headless clock asks to be caught up with.
using AudioFillFunction = void (*)(int16_t* frames, uint32_t count);
using AudioCatchUpFunction = void (*)(int64_t timerTicks);
