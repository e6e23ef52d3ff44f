// The song's timing as the player's own sequencer runs it (no sound is made): the time of every
// row start and the song's length, for the tools and the tests that compare us with other
// players.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RowStart {
  int64_t time;    // timer ticks (TimerHz a second) since the song's first tick
  uint16_t order;
  uint16_t row;
};

struct SongTiming {
  uint64_t rows = 0;        // row starts, each repeat of a delayed row counted
  uint64_t ticks = 0;       // player ticks
  int64_t timerTicks = 0;   // the song's length in timer ticks
  double seconds = 0.0;
  bool ended = false;       // false: cut at the limit of an hour without coming back
  std::vector<RowStart> rowStarts;  // the first `keepRows` of them
};

// Loads a copy of a valid image into a player of its own and runs ticks from order 0 until a
// row start plays a row again outside a pattern loop, or its whole sequencing state (order,
// row, every channel's pattern-loop row and count) comes back. The global player is left as it
// was.
bool MeasureSong(const std::vector<uint8_t>& image, size_t keepRows, SongTiming& timing,
                 std::string& error);
// The same, handing each row start to `visit` as it comes instead of keeping them (rowStarts
// stays empty); `visit` returns false when it wants no more.
using RowStartVisitor = bool (*)(const RowStart& start, void* context);
bool MeasureSong(const std::vector<uint8_t>& image, SongTiming& timing, std::string& error,
                 RowStartVisitor visit, void* context);
