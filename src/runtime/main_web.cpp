// The page's entry points into the web build: the page (src/platform/web/show.js) prepares the
// intro while it loads, starts it on the click that allows sound, then calls WebFrame once per
// animation frame, passes key events on and asks for the sound it plays.
#include <emscripten.h>

#include <cstdint>

#include "platform/host.h"
#include "platform/platform_state.h"
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

namespace {
constexpr int SoundChunkFrames = 4096;  // the most frames one WebRenderSound call gives
int16_t SoundChunk[SoundChunkFrames * 2];  // written by WebRenderSound, read by the page
}  // namespace

EM_JS(void, PageTakeSound, (const int16_t* frames, int32_t count), {
  Module.plonkTakeSound(HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2));
});

// Entry points for the page.
extern "C" {
int32_t WebSceneCount();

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

// One frame of the show, or while paused the picture held (a jump or a step shows its frame).
// The last one ends through Shutdown, which leaves by ExitProgram.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  ShowRequest request = HostTakeRequest();
  if (request != ShowRequest::Nothing) {
    FollowRequest(request);
    if (!HostPaused()) return;
  } else if (HostPaused()) {
    return;
  }
  NoteFrameStart();
  if (!TimelineFrame()) Shutdown();
}

// A key event from the page, as a set-1 scan code (press, or release with bit 7 set).
EMSCRIPTEN_KEEPALIVE void WebKey(int32_t scanCode) { HostKeyEvent(uint8_t(scanCode)); }

// The viewer's controls: pause (1) and resume (0); a request (ShowRequest's number) followed at
// the next frame; a jump to a scene's start or to a time from the music's start.
EMSCRIPTEN_KEEPALIVE void WebPause(int32_t on) {
  if (on) HostPause();
  else HostResume();
}
EMSCRIPTEN_KEEPALIVE void WebRequest(int32_t request) {
  if (request > 0 && request <= int32_t(ShowRequest::Resume)) Host.request = ShowRequest(request);
}
EMSCRIPTEN_KEEPALIVE void WebSeekScene(int32_t scene) {
  if (scene < 1 || scene > WebSceneCount()) return;
  SeekShow(0, scene);
}
EMSCRIPTEN_KEEPALIVE void WebSeekSeconds(double seconds) {
  if (!(seconds >= 0) || seconds > 3600) return;
  SeekShow(HostFrameAtOrAfter(int64_t(seconds * double(TimerHz))), 0);
}

// Where the show is, for the page's bar, title and screenshots.
EMSCRIPTEN_KEEPALIVE int32_t WebSceneCount() { return SceneCount; }
EMSCRIPTEN_KEEPALIVE int32_t WebScene() { return Timeline.scene + 1 < SceneCount ? Timeline.scene + 1 : SceneCount; }
EMSCRIPTEN_KEEPALIVE double WebSceneStartSeconds(int32_t scene) { return double(SceneStartTicks(scene)) / double(TimerHz); }
EMSCRIPTEN_KEEPALIVE double WebShowSeconds() { return double(SceneStartTicks(SceneCount + 1)) / double(TimerHz); }
EMSCRIPTEN_KEEPALIVE double WebClockSeconds() { return double(HostTimerTicks()) / double(TimerHz); }
EMSCRIPTEN_KEEPALIVE double WebFrameNumber() { return double(HostFrameAtOrAfter(HostTimerTicks())); }
EMSCRIPTEN_KEEPALIVE int32_t WebPaused() { return HostPaused() ? 1 : 0; }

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
