// MeasureSong: the player's sequencer run tick by tick without a card, watching for the row
// start whose whole sequencing state was seen before. What it remembers is bounded: a bit for
// each (order, row) met outside a loop, and a 64-bit digest for each state met inside one.
#include "module/song_timing.h"

#include <new>
#include <utility>

#include "module/private_player.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/out_of_memory.h"
#include "platform/platform.h"

namespace {

// The digests of the sequencing states met inside pattern loops: an open-addressed table that
// doubles at half full (0 marks a free slot). Two different states share a digest with odds
// below 1 in 10^8 even for the longest song an hour holds (367,200 row starts).
struct StateDigests {
  std::vector<uint64_t> slots = std::vector<uint64_t>(4096, 0);
  size_t used = 0;

  // False when the digest was there already.
  bool Insert(uint64_t digest) {
    if (2 * (used + 1) > slots.size()) Grow();
    size_t mask = slots.size() - 1;
    for (size_t i = size_t(digest) & mask;; i = (i + 1) & mask) {
      if (slots[i] == digest) return false;
      if (slots[i] == 0) {
        slots[i] = digest;
        used++;
        return true;
      }
    }
  }

  void Grow() {
    std::vector<uint64_t> old(slots.size() * 2, 0);
    old.swap(slots);
    used = 0;
    for (uint64_t digest : old)
      if (digest) Insert(digest);
  }
};

uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  hash ^= hash >> 31;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 27;
  return hash;
}

bool KeepRowStarts(const RowStart& start, void* context) {
  auto& timing = *static_cast<std::pair<SongTiming*, size_t>*>(context);
  if (timing.first->rowStarts.size() >= timing.second) return false;
  timing.first->rowStarts.push_back(start);
  return true;
}

}  // namespace

bool MeasureSong(const std::vector<uint8_t>& image, SongTiming& timing, std::string& error,
                 RowStartVisitor visit, void* context) {
  timing = SongTiming();
  try {
    PrivatePlayer player;
    if (!LoadPrivatePlayer(image, 0, player, error)) return false;
    PlayerState& p = *Player;
    const int64_t start = p.nextTickTime;
    const int64_t limit = 3600 * TimerHz;
    std::vector<uint8_t> seen(256 * 256, 0);  // (order, row) met outside a loop
    StateDigests states;
    bool visiting = visit != nullptr;
    while (p.nextTickTime - start < limit) {
      // The tick about to run starts a row when the timer is at 1 and no delay repeats it.
      bool rowStart = p.timer == 1 && p.patternDelayLeft == 0;
      if (rowStart) {
        // Like other players, a row played again outside a pattern loop ends the song; so does a
        // whole sequencing state seen before (a loop that never finishes). Outside a loop the
        // first rule sees every repeat the second would, so only states inside one are kept.
        bool looping = false;
        for (int c = 0; c < p.channelCount; c++) looping = looping || p.channels[c].loopCounter != 0;
        bool again = false;
        if (!looping) {
          uint8_t& met = seen[(p.order & 0xFF) << 8 | (p.row & 0xFF)];
          again = met != 0;
          met = 1;
        } else {
          uint64_t digest = Mix(Mix(0, p.order), p.row);
          for (int c = 0; c < p.channelCount; c++)
            digest = Mix(digest, uint64_t(p.channels[c].loopStartRow) << 8 | p.channels[c].loopCounter);
          again = !states.Insert(digest ? digest : 1);
        }
        if (again) {
          timing.ended = true;
          break;
        }
      }
      if (p.timer == 1) {
        if (visiting) visiting = visit({p.nextTickTime - start, uint16_t(p.order), uint16_t(p.row)}, context);
        timing.rows++;
      }
      PlayerTick();
      timing.ticks++;
    }
    timing.timerTicks = p.nextTickTime - start;
    timing.seconds = double(timing.timerTicks) / double(TimerHz);
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory("measuring the song");
  }
  return true;
}

bool MeasureSong(const std::vector<uint8_t>& image, size_t keepRows, SongTiming& timing,
                 std::string& error) {
  timing = SongTiming();
  std::pair<SongTiming*, size_t> keep{&timing, keepRows};
  SongTiming measured;
  bool ok = MeasureSong(image, measured, error, keepRows ? KeepRowStarts : nullptr, &keep);
  measured.rowStarts.swap(timing.rowStarts);
  timing = std::move(measured);
  return ok;
}
