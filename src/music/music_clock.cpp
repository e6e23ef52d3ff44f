// MusicStart, MusicGetPosition, MusicGetTimer and MusicStop: the player's clock. Tick 0 comes
// one longest timer interval after MusicStart; the position is that of the latest tick at or
// before the host's timer reading, and the timer passes 0 one tick after row 0 began.
#include "music/audio_render.h"
#include "music/card.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/platform.h"

namespace {
constexpr int64_t StandInFirstTick = 65536;
constexpr int64_t StandInTickTicks = TempoTickTicks / 125;
}  // namespace

void MusicStart(int order) {
  HostMarkMusicStart();
  if (!Player) return;
  ResetSong(order);
  Player->playing = 1;
  AudioStart(Player->port != 0);
}

void MusicRestart() {
  if (!Player || !Player->playing) return;
  ResetSong(0);
  CardReset();  // every voice quiet, as at start-up
  AudioRender.renderedFrames = 0;
}

void PlayerAdvanceTo(int64_t t) {
  if (!Player || !Player->playing) return;
  while (Player->nextTickTime <= t) PlayerTick();
}

void PlayerAttachRenderer(bool on) {
  if (Player) Player->rendererDrives = on;
}

uint16_t PlayerPositionAt(int64_t t) {
  const PlayerState& p = *Player;
  uint32_t count = p.historyCount.load(std::memory_order_acquire);
  uint32_t oldest = count > uint32_t(TickHistoryLength) ? count - TickHistoryLength : 0;
  uint16_t position = 0;
  for (uint32_t i = count; i > oldest; i--) {
    TickRecord record = p.history[(i - 1) & (TickHistoryLength - 1)].load(std::memory_order_relaxed);
    position = uint16_t(record & 0xFFFF);
    if (int64_t(record >> 16) <= t) return position;
  }
  // Before tick 0 the position is 0; a reading older than the history gets its oldest tick.
  return oldest == 0 ? 0 : position;
}

uint16_t MusicPositionAt(int64_t t) { return Player ? PlayerPositionAt(t) : 0; }

uint16_t MusicGetPosition() {
  int64_t t = HostTimerTicks();
  if (!Player) return 0;
  if (!Player->rendererDrives) PlayerAdvanceTo(t);
  return PlayerPositionAt(t);
}

int32_t MusicGetTimer() {
  int64_t t = HostTimerTicks();
  if (!Player) return int32_t(t - StandInFirstTick - StandInTickTicks);
  return int32_t(t - Player->firstTickAt - Player->firstTickTicks);
}

void MusicStop() {
  if (!Player) return;
  AudioStop();
  Player->playing = 0;
  if (Player->port) SilenceCard();
}
