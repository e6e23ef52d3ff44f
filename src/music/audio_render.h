// The music's sound: renders the card's mix on the player's timeline, running each player tick
// exactly at the output frame where its timer time falls (frame n sounds at n * TimerHz / rate).
// AudioRender is written by the rendering thread only (the device's callback, or the intro's
// own thread for a headless sound track); MusicStart and MusicStop bracket it.
#pragma once
#include <cstdint>

#include "platform/audio.h"

struct AudioRenderState {
  AudioOutputKind output;
  uint8_t reserved[3];
  uint32_t rate;           // output frames per second
  int64_t renderedFrames;  // frames rendered since MusicStart
};
static_assert(sizeof(AudioRenderState) == 16);
extern AudioRenderState AudioRender;

// MusicStart calls this once the song is reset: opens the sound's way out (the device, the
// headless sound track or none) and, when sound is rendered, lets the renderer run the ticks.
// Without a card (MusicInit gave 0) a window plays silent and a sound track holds silence.
void AudioStart(bool cardPresent);
// MusicStop calls this first: renders the sound track up to the clock, closes the device.
void AudioStop();
// Renders `frames` stereo frames, running the player ticks that fall inside them.
void RenderAudio(int16_t* out, uint32_t frames);
// Headless: renders every frame before time t and runs every tick at or before t.
void RenderAudioUntil(int64_t t);
