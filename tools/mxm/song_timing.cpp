// MeasureSong: walks the orders and rows of a module on the effects that move time, without
// playing any sound.
#include "song_timing.h"

#include <set>
#include <vector>

SongTiming MeasureSong(const mxm::ModuleModel& module) {
  SongTiming timing;
  const uint64_t TimerTicksPerTickBpm = 2983615;
  uint32_t speed = module.speed, tempo = module.tempo;
  uint32_t order = 0, row = 0;
  struct Loop {
    uint32_t row = 0, count = 0;
  } loops[mxm::MaxChannels];
  // The song has ended when the whole sequencing state comes back: order, row and every
  // channel's pattern-loop row and count.
  std::set<std::vector<uint32_t>> visited;
  const uint64_t RowLimit = 1u << 22;  // a song that never ends stops being measured here
  while (order < module.orders.size() && timing.rows < RowLimit) {
    uint32_t number = module.orders[order];
    if (number >= module.patterns.size()) break;
    const mxm::PatternModel& pattern = module.patterns[number];
    if (row >= pattern.rows) row = 0;
    std::vector<uint32_t> state = {order, row};
    for (const Loop& loop : loops) {
      state.push_back(loop.row);
      state.push_back(loop.count);
    }
    if (!visited.insert(state).second) break;
    bool jump = false, patternBreak = false, loopJump = false;
    uint32_t jumpOrder = 0, breakRow = 0, loopRow = 0, delay = 0;
    for (const mxm::EventModel& event : pattern.events) {
      if (event.row != row || !(event.fields & mxm::EventEffect)) continue;
      uint32_t p = event.parameter;
      switch (event.effect) {
        case 0x0F:
          if (p == 0) timing.stopped = true;
          else if (p < 32) speed = p;
          else tempo = p;
          break;
        case 0x0B:
          jump = true;
          jumpOrder = p;
          breakRow = 0;  // a jump after a break on the same row starts its pattern at row 0
          break;
        case 0x0D:
          patternBreak = true;
          breakRow = (p >> 4) * 10 + (p & 15);
          if (breakRow > 63) breakRow = 0;
          break;
        case mxm::ExtendedEffectBase + 6: {
          Loop& loop = loops[event.channel];
          if (p == 0) {
            loop.row = row;
          } else if (loop.count == 0) {
            loop.count = p;
            loopJump = true;
            loopRow = loop.row;
          } else if (--loop.count > 0) {
            loopJump = true;
            loopRow = loop.row;
          }
          break;
        }
        case mxm::ExtendedEffectBase + 14:
          delay = p;  // the rightmost channel's delay counts
          break;
        default:
          break;
      }
    }
    if (timing.stopped) break;
    uint64_t rowTicks = uint64_t(speed) * (1 + delay);
    timing.rows++;
    timing.ticks += rowTicks;
    timing.timerTicks += rowTicks * (TimerTicksPerTickBpm / tempo);
    if (jump || patternBreak) {
      order = jump ? jumpOrder : order + 1;
      row = breakRow;  // the loops' start rows stay as they were: FastTracker II keeps them
    } else if (loopJump) {
      row = loopRow;
    } else if (++row >= pattern.rows) {
      row = 0;
      order++;
    }
  }
  timing.seconds = double(timing.timerTicks) / 1193182.0;
  return timing;
}
