// The web page host (emscripten): each frame goes to the page's canvas, the page is the audio
// device (it asks for the music's frames, WebRenderSound, and plays them), and the music clock
// follows the sound the page has played. The page's entry points into the show are in
// src/runtime/main_web.cpp.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/png_encoder.h"
#include "platform/show_control.h"

int32_t WebSoundRate = 0;
AudioFillFunction WebSoundFill = nullptr;
static uint32_t FrameRgba[ScreenBytes];  // the presented frame, RGBA bytes as the canvas wants
constexpr int SoundChunkFrames = 4096;     // the most frames one WebRenderSound call gives
static int16_t SoundChunk[SoundChunkFrames * 2];  // written by WebRenderSound, read by the page
// The presented frame as the machine held it at its retrace (video memory moves on to the next
// frame right after): what F12 saves.
static uint8_t PresentedPixels[ScreenBytes];
static uint8_t PresentedLevels[768];

// The page's side: show a frame, and the number of sound frames heard since the music started.
EM_JS(void, PageShowFrame, (const uint32_t* rgba), {
  Module.plonkShowFrame(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
});
EM_JS(double, PageHeardFrames, (), { return Module.plonkHeardFrames(); });
EM_JS(void, PageMusicStarted, (), { Module.plonkMusicStarted(); });
EM_JS(void, PageSoundStopped, (), { Module.plonkSoundStopped(); });
EM_JS(void, PageSoundHold, (), { Module.plonkSoundHold(); });
EM_JS(void, PageSoundFrom, (double frame), { Module.plonkSoundFrom(frame); });
EM_JS(void, PageTakeSound, (const int16_t* frames, int32_t count), {
  Module.plonkTakeSound(HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2));
});
EM_JS(void, PageSavePng, (const uint8_t* bytes, int32_t size), {
  Module.plonkSavePng(HEAPU8.slice(bytes, bytes + size));
});
// The viewer's requests by name, for the page's script: program.plonkRequests.NextScene and so on
// are the numbers WebRequest takes.
EM_JS(void, PageLearnRequests, (int32_t nextScene, int32_t previousScene, int32_t forward, int32_t back,
                                int32_t start, int32_t step, int32_t resume), {
  Module.plonkRequests = { NextScene: nextScene, PreviousScene: previousScene, Forward: forward,
    Back: back, Start: start, Step: step, Resume: resume };
});

void WebLearnRequests() {
  PageLearnRequests(int32_t(ShowRequest::NextScene), int32_t(ShowRequest::PreviousScene),
                    int32_t(ShowRequest::Forward), int32_t(ShowRequest::Back), int32_t(ShowRequest::Start),
                    int32_t(ShowRequest::Step), int32_t(ShowRequest::Resume));
}

// F12: the frame on screen as the same PNG file the window and --frames-out write, handed to the
// page to save.
extern "C" EMSCRIPTEN_KEEPALIVE void WebScreenshot() {
  static uint8_t png[PalettedPngBound(ScreenWidth, ScreenHeight)];
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = ExpandColourLevel(PresentedLevels[i]);
  PageSavePng(png, int32_t(EncodePalettedPng(PresentedPixels, ScreenWidth, ScreenHeight, rgb, png)));
}

// Hands the page the next `frames` stereo frames of the music (at most SoundChunkFrames).
extern "C" EMSCRIPTEN_KEEPALIVE void WebRenderSound(int32_t frames) {
  if (frames <= 0) return;
  if (frames > SoundChunkFrames) frames = SoundChunkFrames;
  if (WebSoundFill) {
    WebSoundFill(SoundChunk, uint32_t(frames));
  } else {
    for (int i = 0; i < frames * 2; i++) SoundChunk[i] = 0;  // silent: no card, or stopped
  }
  PageTakeSound(SoundChunk, frames);
}

void WebWaitRetrace() {
  // The page presents at the end of the animation frame it is in: that is this frame's retrace.
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* rgb = &ColourTable.levels[i * 3];
    colours[i] = uint32_t(ExpandColourLevel(rgb[0])) | uint32_t(ExpandColourLevel(rgb[1])) << 8 |
                 uint32_t(ExpandColourLevel(rgb[2])) << 16 | 0xff000000u;
  }
  for (int i = 0; i < ScreenBytes; i++) FrameRgba[i] = colours[VgaMemory[i]];
  std::memcpy(PresentedPixels, VgaMemory, ScreenBytes);
  std::memcpy(PresentedLevels, ColourTable.levels, sizeof PresentedLevels);
  PageShowFrame(FrameRgba);
  Host.presentedFrames++;
}

// The page as the audio device: it plays at its own rate and asks for frames through
// WebRenderSound, between animation frames, on the show's own thread.
bool AudioDeviceOpen(AudioFillFunction fill, uint32_t* rate, const char** reason) {
  if (Host.options.kind != HostKind::Web || WebSoundRate <= 0) {
    *reason = "there is no web page to play on";
    return false;
  }
  *rate = uint32_t(WebSoundRate);
  WebSoundFill = fill;
  return true;
}
void AudioDeviceBegin() {}
void AudioDeviceClose() {
  WebSoundFill = nullptr;
  PageSoundStopped();
}
// A pause or a seek: the page ramps its sound out and holds it; then it plays from the frame
// the renderer has reached, its clock put there.
void AudioDeviceHold() { PageSoundHold(); }
void AudioDeviceResumeAt(int64_t timerTicks) {
  if (WebSoundRate > 0) PageSoundFrom(double(AudioFrameAt(timerTicks, uint32_t(WebSoundRate))));
}
bool AudioDeviceRunning() { return WebSoundFill != nullptr; }
// The page's clock: the frames it has played since the music started.
int64_t AudioDeviceHeardTicks() {
  if (!Host.musicStarted || WebSoundRate <= 0) return 0;
  double heard = PageHeardFrames();
  if (!(heard > 0)) return 0;  // also NaN
  return int64_t(heard) * TimerHz / WebSoundRate;
}

void WebMarkMusicStart() { PageMusicStarted(); }
