// The show's one clock: timer ticks since MusicStart, from one of four sources, and the only
// writer of which one it is. Headless runs have the virtual clock that the retrace waits move; a
// window has the clock of the sound being heard while its device plays, and the system's
// monotonic clock otherwise; the web page's clock is always its sound's (it plays silence when
// muted). A pause holds the clock at its reading; a seek replays on the virtual clock and then
// goes on from the frame it stopped at.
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

namespace {
// Timer ticks and nanoseconds, each with whole seconds and the rest apart, so that the products
// stay far from overflow.
int64_t TicksOf(int64_t ns) { return ns / 1000000000 * TimerHz + ns % 1000000000 * TimerHz / 1000000000; }
int64_t NanosecondsOf(int64_t ticks) { return ticks / TimerHz * 1000000000 + ticks % TimerHz * 1000000000 / TimerHz; }
}  // namespace

int64_t HostTimerTicks() {
  switch (Host.clockSource) {
    case ClockSource::Virtual: return Host.timerTicks;
    case ClockSource::HeardSound: return AudioDeviceHeardTicks();
    case ClockSource::Held: return Host.heldTicks;
    case ClockSource::Monotonic: break;
  }
  return TicksOf(MonotonicNanoseconds() - Host.musicStartNs);
}

void ClockHold() {
  Host.heldTicks = HostTimerTicks();
  Host.clockSource = ClockSource::Held;
}

void ClockReplay() {
  Host.clockSource = ClockSource::Virtual;
  Host.timerTicks = 0;
  Host.presentedFrames = 0;
}

void ClockResume(int64_t frame) {
  if (Host.options.kind == HostKind::Headless) {
    Host.timerTicks = HostRetraceTime(frame - 1);
    Host.presentedFrames = frame - 1;
    return;
  }
  int64_t timerTicks = HostRetraceTime(frame);
  if (Host.paused) {
    Host.clockSource = ClockSource::Held;
    Host.heldTicks = timerTicks;
  } else if (AudioOutput.kind == AudioOutputKind::Device) {
    Host.clockSource = ClockSource::HeardSound;
  } else {
    Host.musicStartNs = MonotonicNanoseconds() - NanosecondsOf(timerTicks);
    Host.clockSource = ClockSource::Monotonic;
  }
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
