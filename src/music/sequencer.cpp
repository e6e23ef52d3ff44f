// The song position and the player's tick, with FastTracker II's rules: a row lasts `speed`
// ticks counted down by a timer; the position moves at the end of a row's last tick, where
// pattern delay, loops, breaks and jumps are resolved; after the last order play continues at
// the restart order. A tick lasts 2,983,615 / BPM timer ticks at the tempo in force after it.
#include <cstring>

#include "music/player.h"
#include "music/replayer.h"

namespace {

void EnterOrder(uint32_t order) {
  PlayerState& p = *Player;
  p.order = order;
  uint8_t pattern = p.header[mxm::OrderTable + order];
  p.patternOffset = mxm::Read32(p.header + mxm::PatternOffsets + 4 * pattern);
  p.patternRows = mxm::Read32(p.image + p.patternOffset);
  p.cursorRow = 0;
  p.cursorOffset = p.patternOffset + 4;
}

// Rows are found only by walking: from the cursor forwards, or again from the first row.
uint32_t SeekRow(uint32_t row) {
  PlayerState& p = *Player;
  if (row < p.cursorRow) {
    p.cursorRow = 0;
    p.cursorOffset = p.patternOffset + 4;
  }
  while (p.cursorRow < row) {
    p.cursorOffset = SkipRow(p.image, p.cursorOffset, p.channelCount);
    p.cursorRow++;
  }
  return p.cursorOffset;
}

// The end of a row's last tick: where the next row is.
void NextPosition() {
  PlayerState& p = *Player;
  if (p.timer != 1) return;
  uint32_t row = p.row + 1;
  if (p.patternDelay) {
    p.patternDelayLeft = p.patternDelay;
    p.patternDelay = 0;
  }
  if (p.patternDelayLeft && --p.patternDelayLeft) row--;
  if (p.breakFlag) {
    p.breakFlag = 0;
    row = p.breakRow;
  }
  if (row >= p.patternRows || p.jumpFlag) {
    // On purpose: breakRow is not cleared by a finished E6x loop, so the next pattern then
    // starts at the loop's row, as in FastTracker II.
    row = p.breakRow;
    p.breakRow = 0;
    p.jumpFlag = 0;
    uint32_t order = p.jumpOrder != 0xFFFF ? p.jumpOrder : p.order + 1;
    p.jumpOrder = 0xFFFF;
    if (order >= p.orderCount) order = p.restartOrder;
    EnterOrder(order);
    if (row >= p.patternRows) row = 0;  // a break past a short pattern's end lands on row 0
  }
  p.row = row;
}

uint16_t CurrentPosition() {
  const PlayerState& p = *Player;
  return uint16_t(p.order << 8 | (p.row & 0xFF));
}

}  // namespace

void ResetSong(int order) {
  PlayerState& p = *Player;
  p.speed = p.header[mxm::InitialSpeed];
  p.tempo = p.header[mxm::InitialTempo];
  p.timer = 1;  // the first tick reads row 0
  p.tick = 0;
  p.breakRow = 0;
  p.breakFlag = 0;
  p.jumpFlag = 0;
  p.patternDelay = 0;
  p.patternDelayLeft = 0;
  p.jumpOrder = 0xFFFF;
  p.globalVolume = 64;
  p.row = 0;
  EnterOrder(order >= 0 && order < p.orderCount ? uint32_t(order) : p.restartOrder);
  p.nextTickTime = p.firstTickAt;
  p.tickCount = 0;
  p.historyCount.store(0, std::memory_order_relaxed);
  std::memset(p.rowEvents, 0, sizeof p.rowEvents);
  ResetChannels();
}

void SongRowEffect(PlayerChannel& channel, uint8_t effect, uint8_t param) {
  PlayerState& p = *Player;
  switch (effect) {
    case fx::Jump:  // position jump
      p.jumpOrder = param;
      p.breakRow = 0;
      p.jumpFlag = 1;
      break;
    case fx::Break: {  // pattern break, the row given in decimal digits
      uint32_t row = (param >> 4) * 10u + (param & 15u);
      p.breakRow = uint8_t(row <= 63 ? row : 0);
      p.jumpFlag = 1;
      break;
    }
    case fx::Speed:  // speed below 32, tempo from 32
      if (param == 0) break;  // on purpose: F00 would stop the song and the show with it
      if (param < 32) {
        p.speed = param;
        p.timer = param;
      } else {
        p.tempo = param;
      }
      break;
    case fx::E(0x6):  // E6x pattern loop
      if (param == 0) {
        channel.loopStartRow = uint8_t(p.row);
      } else if (channel.loopCounter == 0) {
        channel.loopCounter = param;
        p.breakRow = channel.loopStartRow;
        p.breakFlag = 1;
      } else if (--channel.loopCounter != 0) {
        p.breakRow = channel.loopStartRow;
        p.breakFlag = 1;
      }
      break;
    case fx::E(0xE):  // EEx pattern delay: the rightmost channel's counts
      p.patternDelay = uint8_t(param + 1);
      break;
    default:
      break;
  }
}

int64_t PlayerNextTickTime() { return Player->nextTickTime; }

void PlayerTick() {
  PlayerState& p = *Player;
  uint16_t position = CurrentPosition();
  int64_t time = p.nextTickTime;
  bool rowStart = --p.timer == 0;
  if (rowStart) p.timer = p.speed;
  p.tick = uint8_t(p.speed - p.timer);
  // Each channel's output is computed right after its effects, so on purpose (as in
  // FastTracker II) a global volume set by a channel further right counts for the channels to
  // its left from the next tick on.
  bool readRow = rowStart && p.patternDelayLeft == 0;
  if (readRow) ReadRow(p.image, SeekRow(p.row), p.channelCount, p.rowEvents);
  for (int c = 0; c < p.channelCount; c++) {
    // On purpose: the repeats of a delayed row have no first tick of their own.
    if (readRow) ChannelRowStart(p.channels[c], p.rowEvents[c]);
    else ChannelTickEffects(p.channels[c]);
    ChannelUpdateOutput(p.channels[c]);
  }
  NextPosition();
  if (p.port) SendChannelsToCard();
  for (int c = 0; c < p.channelCount; c++) {
    p.channels[c].trigger = 0;
    p.channels[c].stop = 0;
  }

  uint32_t count = p.historyCount.load(std::memory_order_relaxed);
  p.history[count & (TickHistoryLength - 1)].store(TickRecord(time) << 16 | position,
                                                   std::memory_order_relaxed);
  p.historyCount.store(count + 1, std::memory_order_release);
  p.tickCount++;
  // On purpose the remainder of 2,983,615 / BPM is dropped on every tick, never carried: a
  // tick is a whole number of timer ticks (23,868 at 125 BPM), and the show's scenes, which
  // change on rows, are timed to those ticks.
  p.nextTickTime = time + TempoTickTicks / p.tempo;
}
