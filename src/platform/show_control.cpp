// The host's side of the viewer's controls: requests handed to the runtime between frames, the
// replay mode a seek runs in, and the keyboard port's latch that keeps a short tap.
#include "platform/show_control.h"

#include "platform/audio_out.h"
#include "platform/headless_outputs.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

void HostAskRequest(ShowRequest request) {
  if (request == ShowRequest::Nothing) return;
  if (Host.requestCount == ShowRequestSlots) Host.requestCount--;
  Host.requests[Host.requestCount++] = request;
}

bool HostRequestWaiting() { return Host.requestCount > 0; }

ShowRequest HostTakeRequest() {
  if (Host.requestCount == 0) return ShowRequest::Nothing;
  ShowRequest request = Host.requests[0];
  for (int i = 1; i < Host.requestCount; i++) Host.requests[i - 1] = Host.requests[i];
  Host.requestCount--;
  return request;
}

void HostNoteScene(int scene, int scenes) {
  Host.scene = scene;
  Host.scenes = scenes;
}

int64_t HostFrameAtOrAfter(int64_t timerTicks) {
  int64_t k = timerTicks > 0 ? timerTicks * Host.options.fps / TimerHz : 1;
  if (k < 1) k = 1;
  while (k > 1 && HostRetraceTime(k - 1) >= timerTicks) k--;
  while (HostRetraceTime(k) < timerTicks) k++;
  return k;
}

bool HostPaused() { return Host.paused; }

void HostPause() {
  if (Host.paused || !Host.musicStarted) return;
  ClockHold();
  Host.paused = true;
  if (AudioOutput.kind == AudioOutputKind::Device) AudioDeviceHold();
}

void HostResume() {
  if (!Host.paused) return;
  Host.paused = false;
  HostAskRequest(ShowRequest::Resume);
}

void HostBeginReplay() {
  Host.replaying = true;
  if (AudioOutput.kind == AudioOutputKind::Device) AudioDeviceHold();
  ClockReplay();
  Host.scanCode = 0;
  Host.pendingScanCode = 0;
  Host.scanCodeRead = true;
}

void ReplayWaitRetrace() { MoveVirtualClockToNextRetrace(); }

void HostEndReplay(int64_t frame) {
  Host.replaying = false;
  switch (Host.options.kind) {
    case HostKind::Headless:
      BeginHeadlessOutputsAt(frame);  // the video starts with this frame
      break;
    case HostKind::Window:
    case HostKind::Web:
      Host.lastSeekNs = MonotonicNanoseconds();
      if (!Host.paused && AudioOutput.kind == AudioOutputKind::Device) AudioDeviceResumeAt(HostRetraceTime(frame));
      break;
  }
  ClockResume(frame);
}

void HostKeyEvent(uint8_t scanCode) {
  bool release = (scanCode & 0x80) != 0;
  bool unreadPress = !Host.scanCodeRead && Host.scanCode != 0 && (Host.scanCode & 0x80) == 0;
  if (release && unreadPress) {
    Host.pendingScanCode = scanCode;
    return;
  }
  Host.scanCode = scanCode;
  Host.pendingScanCode = 0;
  Host.scanCodeRead = false;
}
