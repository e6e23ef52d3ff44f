// The song's length as the time effects make it: speed and tempo (F), position jump (B),
// pattern break (D), pattern loop (E6) and pattern delay (EE), with FastTracker II's rules.
#pragma once
#include <cstdint>

#include "music/mxm_model.h"

struct SongTiming {
  uint64_t rows = 0;        // rows played, a delayed row counted once
  uint64_t ticks = 0;       // player ticks
  uint64_t timerTicks = 0;  // 1,193,182 Hz ticks, each player tick 2,983,615 / BPM of them
  double seconds = 0.0;
  bool stopped = false;     // F00 ended it rather than a return to a row already played
};

// Plays the song's sequence from order 0 until it comes back to a row it has played (outside
// a pattern loop) or passes the last order.
SongTiming MeasureSong(const mxm::ModuleModel& module);
