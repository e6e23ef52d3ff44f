// The window host's live clock: timer ticks since the music started, from the system's
// monotonic clock unless the audio output has installed the clock of the samples it plays.
#include <time.h>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/window_state.h"

namespace {
int64_t MusicStartNs = 0;
TimerSource InstalledSource = nullptr;
}  // namespace

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t SystemTimerTicks() {
  int64_t ns = MonotonicNanoseconds() - MusicStartNs;
  // Whole seconds and the rest apart, so that the product stays far from overflow.
  return ns / 1000000000 * TimerHz + ns % 1000000000 * TimerHz / 1000000000;
}

void WindowMarkMusicStart() { MusicStartNs = MonotonicNanoseconds(); }

void WindowSetTimerSource(TimerSource source) { InstalledSource = source; }

int64_t WindowTimerTicks() { return InstalledSource ? InstalledSource() : SystemTimerTicks(); }
