// A fixed-timing stand-in for the player: speed 5 at 125 BPM, 64 rows per order, 36 orders.
#include <cstdint>

#include "music/music.h"
#include "platform/platform.h"

namespace {
constexpr int64_t FirstTickAt = 65536;
constexpr int64_t TickTicks = 2983615 / 125;
constexpr int64_t Speed = 5;
}  // namespace

uint16_t MusicInit(const char* const*) { return 0; }

int MusicLoad(uint8_t*, uint32_t, uint8_t*, uint32_t, uint16_t) { return 1; }

void MusicStart(int) { HostMarkMusicStart(); }

uint16_t MusicGetPosition() {
  int64_t t = HostTimerTicks();
  if (t < FirstTickAt) return 0;
  int64_t tick = (t - FirstTickAt) / TickTicks;
  int64_t row = tick / Speed;
  int64_t order = (row / 64) % 36;
  return uint16_t((order << 8) | (row % 64));
}

int32_t MusicGetTimer() { return int32_t(HostTimerTicks() - FirstTickAt - TickTicks); }

void MusicStop() {}
