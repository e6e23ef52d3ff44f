// The window host's state, and its clock: timer ticks since the music started, on the system's
// monotonic clock until the audio output installs the clock of the sound being heard. Builds
// without SDL2 have the clock too.
#include "platform/window_state.h"

#include <time.h>

#include "platform/host.h"
#include "platform/platform.h"

WindowHostState WindowHost;
volatile std::sig_atomic_t WindowSignalled = 0;
IconPainter WindowIconPainter = nullptr;

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void WindowMarkMusicStart() { WindowHost.musicStartNs = MonotonicNanoseconds(); }

void WindowSetTimerSource(TimerSource source) { WindowHost.timerSource = source; }

int64_t WindowTimerTicks() {
  if (WindowHost.timerSource) return WindowHost.timerSource();
  int64_t ns = MonotonicNanoseconds() - WindowHost.musicStartNs;
  // Whole seconds and the rest apart, so that the product stays far from overflow.
  return ns / 1000000000 * TimerHz + ns % 1000000000 * TimerHz / 1000000000;
}
