// The page's entry points into the web build: the page (src/platform/web/show.js) prepares the
// intro while it loads, starts it on the click that allows sound, then calls WebFrame once per
// animation frame and passes key events on; the sound it asks the web host for (host_web.cpp).
// Each entry point is marked used, so that the linker keeps it and exports it to the page.
#include <cstdint>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

// Entry points for the page.
extern "C" {
int32_t WebSceneCount();

// While the page loads: buffers and precalculation.
[[gnu::used]] void WebPrepare() {
  Host.options.kind = HostKind::Web;
  WebLearnRequests();
  PrepareIntro();
}

// After the click that allows sound: display mode and music, at the page's sound rate.
[[gnu::used]] void WebStart(int32_t soundRate) {
  static const char* const environment[] = {"ULTRASND=240,3,3,5,5", nullptr};
  WebSoundRate = soundRate;
  StartShow(environment);
}

// One frame of the show, or while paused the picture held (a jump or a step shows its frame).
// The last one ends through Shutdown, which leaves by ExitProgram.
[[gnu::used]] void WebFrame() {
  ShowRequest request = HostTakeRequest();
  if (request != ShowRequest::Nothing) {
    FollowRequest(request);
    if (!HostPaused()) return;
  } else if (HostPaused() && Host.scanCode != ScanCodeEscapePressed) {
    return;  // held; Escape ends a paused show too, at this frame's test, as in the window
  }
  NoteFrameStart();
  if (!TimelineFrame()) Shutdown();
}

// A key event from the page, as a set-1 scan code (press, or release with bit 7 set).
[[gnu::used]] void WebKey(int32_t scanCode) { HostKeyEvent(uint8_t(scanCode)); }

// The viewer's controls: pause (1) and resume (0); a request (ShowRequest's number, which the
// page knows by name: WebLearnRequests) followed at the next frame; a jump to a scene's start or to a time from the music's start.
[[gnu::used]] void WebPause(int32_t on) {
  if (on) HostPause();
  else HostResume();
}
[[gnu::used]] void WebRequest(int32_t request) {
  if (request > 0 && request <= int32_t(ShowRequest::Resume)) HostAskRequest(ShowRequest(request));
}
[[gnu::used]] void WebSeekScene(int32_t scene) {
  if (scene < 1 || scene > WebSceneCount()) return;
  SeekShow(0, scene);
}
[[gnu::used]] void WebSeekSeconds(double seconds) {
  if (!(seconds >= 0) || seconds > 3600) return;
  SeekShow(HostFrameAtOrAfter(int64_t(seconds * double(TimerHz))), 0);
}

// Where the show is, for the page's bar, title and screenshots.
[[gnu::used]] int32_t WebSceneCount() { return SceneCount; }
[[gnu::used]] int32_t WebScene() { return Timeline.scene + 1 < SceneCount ? Timeline.scene + 1 : SceneCount; }
[[gnu::used]] double WebSceneStartSeconds(int32_t scene) { return double(SceneStartTicks(scene)) / double(TimerHz); }
[[gnu::used]] double WebShowSeconds() { return double(SceneStartTicks(SceneCount + 1)) / double(TimerHz); }
[[gnu::used]] double WebClockSeconds() { return double(HostTimerTicks()) / double(TimerHz); }
[[gnu::used]] double WebFrameNumber() { return double(HostFrameAtOrAfter(HostTimerTicks())); }
[[gnu::used]] int32_t WebPaused() { return HostPaused() ? 1 : 0; }

}  // extern "C"
