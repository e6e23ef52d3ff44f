// The show's one clock: timer ticks since MusicStart, from one of three sources chosen by the
// host and the sound. Headless runs have the virtual clock that the retrace waits move; a window
// has the clock of the sound being heard while its device plays, and the system's monotonic
// clock otherwise; the web page's clock is always its sound's (it plays silence when muted).
#include <time.h>

#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void HostMarkMusicStart() {
  Host.musicStarted = true;
  Host.timerTicks = 0;
  Host.musicStartNs = MonotonicNanoseconds();
  switch (Host.options.kind) {
    case HostKind::Headless: Host.clockSource = ClockSource::Virtual; break;
    case HostKind::Window: Host.clockSource = ClockSource::Monotonic; break;
    case HostKind::Web:
      Host.clockSource = ClockSource::HeardSound;
      WebMarkMusicStart();
      break;
  }
}

void ClockFollowSound(bool following) {
  if (Host.options.kind != HostKind::Window) return;
  Host.clockSource = following ? ClockSource::HeardSound : ClockSource::Monotonic;
}

int64_t HostTimerTicks() {
  switch (Host.clockSource) {
    case ClockSource::Virtual: return Host.timerTicks;
    case ClockSource::HeardSound: return AudioDeviceHeardTicks();
    case ClockSource::Held: return Host.heldTicks;
    case ClockSource::Monotonic: break;
  }
  int64_t ns = MonotonicNanoseconds() - Host.musicStartNs;
  // Whole seconds and the rest apart, so that the product stays far from overflow.
  return ns / 1000000000 * TimerHz + ns % 1000000000 * TimerHz / 1000000000;
}

int64_t HostRetraceTime(int64_t k) { return k * TimerHz / Host.options.fps; }

int64_t MoveVirtualClockToNextRetrace() {
  int64_t k = Host.timerTicks * Host.options.fps / TimerHz;
  while (HostRetraceTime(k) <= Host.timerTicks) k++;
  while (k > 1 && HostRetraceTime(k - 1) > Host.timerTicks) k--;
  Host.timerTicks = HostRetraceTime(k);
  Host.presentedFrames = k;
  return k;
}
