// The page's entry points into the web build: the page (src/platform/web/show.js) prepares the
// intro while it loads, starts it on the click that allows sound, then calls WebFrame once per
// animation frame, passes key events on and asks for the sound it plays.
#include <emscripten.h>

#include <cstdint>

#include "platform/host.h"
#include "platform/platform_state.h"
#include "runtime/runtime.h"

namespace {
constexpr int SoundChunkFrames = 4096;  // the most frames one WebRenderSound call gives
int16_t SoundChunk[SoundChunkFrames * 2];  // written by WebRenderSound, read by the page
}  // namespace

EM_JS(void, PageTakeSound, (const int16_t* frames, int32_t count), {
  Module.plonkTakeSound(HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2));
});

// Entry points for the page.
extern "C" {

// While the page loads: buffers and precalculation.
EMSCRIPTEN_KEEPALIVE void WebPrepare() {
  Host.options.kind = HostKind::Web;
  PrepareIntro();
}

// After the click that allows sound: display mode and music, at the page's sound rate.
EMSCRIPTEN_KEEPALIVE void WebStart(int32_t soundRate) {
  static const char* const environment[] = {"ULTRASND=240,3,3,5,5", nullptr};
  WebSoundRate = soundRate;
  StartShow(environment);
}

// One frame of the show. The last one ends through Shutdown, which leaves by ExitProgram.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  if (!TimelineFrame()) Shutdown();
}

// A key event from the page, as a set-1 scan code (press, or release with bit 7 set).
EMSCRIPTEN_KEEPALIVE void WebKey(int32_t scanCode) { Host.scanCode = uint8_t(scanCode); }

// Hands the page the next `frames` stereo frames of the music (at most SoundChunkFrames).
EMSCRIPTEN_KEEPALIVE void WebRenderSound(int32_t frames) {
  if (frames <= 0) return;
  if (frames > SoundChunkFrames) frames = SoundChunkFrames;
  if (WebSoundFill) {
    WebSoundFill(SoundChunk, uint32_t(frames));
  } else {
    for (int i = 0; i < frames * 2; i++) SoundChunk[i] = 0;  // silent: no card, or stopped
  }
  PageTakeSound(SoundChunk, frames);
}

}  // extern "C"
