// MeasureSong: the player's sequencer run tick by tick without a card, watching for the row
// start whose whole sequencing state was seen before.
#include "module/song_timing.h"

#include <memory>
#include <set>
#include <utility>

#include "module/private_player.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/platform.h"

bool MeasureSong(const std::vector<uint8_t>& image, size_t keepRows, SongTiming& timing,
                 std::string& error) {
  timing = SongTiming();
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0, player, error)) return false;
  PlayerState& p = *Player;
  const int64_t start = p.nextTickTime;
  const int64_t limit = 3600 * TimerHz;
  std::set<std::pair<uint32_t, uint32_t>> seen;
  std::set<std::vector<uint32_t>> states;
  std::vector<uint32_t> state;
  while (p.nextTickTime - start < limit) {
    // The tick about to run starts a row when the timer is at 1 and no delay repeats it.
    bool rowStart = p.timer == 1 && p.patternDelayLeft == 0;
    if (rowStart) {
      // Like other players, a row played again outside a pattern loop ends the song; so does a
      // whole sequencing state seen before (a loop that never finishes).
      bool looping = false;
      state.assign({p.order, p.row});
      for (int c = 0; c < p.channelCount; c++) {
        looping = looping || p.channels[c].loopCounter != 0;
        state.push_back(p.channels[c].loopStartRow);
        state.push_back(p.channels[c].loopCounter);
      }
      // Rows a loop plays over again are not the song coming round: only rows met outside a
      // loop are remembered for that.
      bool rowAgain = !looping && !seen.insert({p.order, p.row}).second;
      bool stateAgain = !states.insert(state).second;
      if ((rowAgain && !looping) || stateAgain) {
        timing.ended = true;
        break;
      }
    }
    if (p.timer == 1) {
      if (timing.rowStarts.size() < keepRows)
        timing.rowStarts.push_back({p.nextTickTime - start, uint16_t(p.order), uint16_t(p.row)});
      timing.rows++;
    }
    PlayerTick();
    timing.ticks++;
  }
  timing.timerTicks = p.nextTickTime - start;
  timing.seconds = double(timing.timerTicks) / double(TimerHz);
  return true;
}
