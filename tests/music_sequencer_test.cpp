// The player's clock and song position: ticks at their timer times, rows of `speed` ticks, the
// restart order, F, B, D, E6x and EEx with FastTracker II's rules, ignored effect codes, and the
// built-in module's cue timing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/music_module.h"
#include "module/song_timing.h"
#include "music/music.h"
#include "music/player.h"
#include "mxm_test_images.h"
#include "platform/platform_state.h"

namespace {

using namespace testmxm;

alignas(16) uint8_t WorkArea[MusicWorkAreaBytes];
std::vector<uint8_t> Image;

void Load(const Module& m) {
  Image = Build(m);
  ASSERT_EQ(MusicLoad(WorkArea, 65536, Image.data(), uint32_t(Image.size()), 0), 1);
}

struct Tick {
  int64_t time;
  uint16_t position;
};

std::vector<Tick> RunTicks(int count) {
  std::vector<Tick> ticks;
  for (int i = 0; i < count; i++) {
    int64_t time = PlayerNextTickTime();
    PlayerTick();
    ticks.push_back({time, PlayerPositionAt(time)});
  }
  return ticks;
}

// The rows played, as "order.row x ticks" runs of equal positions.
std::string Rows(const std::vector<Tick>& ticks) {
  std::ostringstream out;
  for (size_t i = 0; i < ticks.size();) {
    size_t j = i;
    while (j < ticks.size() && ticks[j].position == ticks[i].position) j++;
    if (i) out << ' ';
    out << (ticks[i].position >> 8) << '.' << (ticks[i].position & 255);
    if (j - i != 1) out << 'x' << (j - i);
    i = j;
  }
  return out.str();
}

Module ShortPatterns(int patterns, uint32_t rows, uint8_t speed) {
  Module m;
  m.speed = speed;
  m.patterns.assign(patterns, Pattern{rows, {}});
  m.orders.clear();
  for (int p = 0; p < patterns; p++) m.orders.push_back(uint8_t(p));
  return m;
}

TEST(Sequencer, AfterTheLastOrderPlayContinuesAtTheRestartOrder) {
  Module m = ShortPatterns(3, 2, 1);
  m.restart = 1;
  Load(m);
  EXPECT_EQ(Rows(RunTicks(10)), "0.0 0.1 1.0 1.1 2.0 2.1 1.0 1.1 2.0 2.1");
}

TEST(Sequencer, CodesFrom0x34OnDoNothing) {
  Module plain = ShortPatterns(2, 4, 2);
  Load(plain);
  std::string expected = Rows(RunTicks(24));
  Module noisy = plain;
  const int codes[] = {0x34, 0x35, 0x4F, 0x7F, 0x80, 0xFF};
  for (int row = 0; row < 4; row++)
    for (int c = 0; c < 4; c++)
      noisy.patterns[0].events.push_back({row, c, None, None, None, codes[(row * 4 + c) % 6], 0x01 + row});
  Load(noisy);
  EXPECT_EQ(Rows(RunTicks(24)), expected);
  EXPECT_EQ(expected, "0.0x2 0.1x2 0.2x2 0.3x2 1.0x2 1.1x2 1.2x2 1.3x2 0.0x2 0.1x2 0.2x2 0.3x2");
}

// B, D and their combinations on order 0 row 1, channels in the order given.
TEST(Sequencer, JumpsAndBreaksLandOnTheirRows) {
  struct Case {
    std::vector<std::pair<int, int>> effects;  // (code, param) on channels 0, 1, ...
    const char* rows;
  } cases[] = {
      {{{0x0D, 0x15}}, "0.0 0.1 1.15 1.16"},                  // D: decimal 15 of the next order
      {{{0x0B, 0x02}}, "0.0 0.1 2.0 2.1"},                    // B: row 0 of order 2
      {{{0x0B, 0x02}, {0x0D, 0x15}}, "0.0 0.1 2.15 2.16"},    // B then D: D's row in B's order
      {{{0x0D, 0x15}, {0x0B, 0x02}}, "0.0 0.1 2.0 2.1"},      // D then B: the jump resets the row
      {{{0x0D, 0x1A}}, "0.0 0.1 1.20 1.21"},                  // digits as given: 1*10 + 10
      {{{0x0D, 0x64}}, "0.0 0.1 1.0 1.1"},                    // above 63: row 0
      {{{0x0B, 0x09}}, "0.0 0.1 0.0 0.1"},                    // past the orders: the restart
      {{{0x0D, 0x40}, {0x0D, 0x02}}, "0.0 0.1 1.2 1.3"},      // the later break counts
      {{{0x0B, 0x00}}, "0.0 0.1 0.0 0.1"},                    // a jump back to order 0
  };
  for (const Case& c : cases) {
    Module m = ShortPatterns(3, 64, 1);
    for (size_t i = 0; i < c.effects.size(); i++)
      m.patterns[0].events.push_back({1, int(i), None, None, None, c.effects[i].first, c.effects[i].second});
    Load(m);
    EXPECT_EQ(Rows(RunTicks(4)), c.rows);
  }
}

// A break into a row the next pattern does not have lands on its row 0.
TEST(Sequencer, ABreakPastAShortPatternLandsOnRowZero) {
  Module m = ShortPatterns(2, 64, 1);
  m.patterns[1].rows = 8;
  m.patterns[0].events = {{0, 0, None, None, None, 0x0D, 0x10}};
  Load(m);
  EXPECT_EQ(Rows(RunTicks(3)), "0.0 1.0 1.1");
}

// The jump into a pattern walks its rows from the first: the row landed on is read right.
TEST(Sequencer, AJumpIntoARowReadsThatRow) {
  Module m = ShortPatterns(2, 16, 1);
  m.patterns[0].events = {{0, 0, None, None, None, 0x0D, 0x05}};
  for (int row = 0; row < 16; row++) {
    m.patterns[1].events.push_back({row, row % 4, 1 + row, None, None, None, 0});
    if (row == 5) m.patterns[1].events.push_back({5, 3, None, None, None, 0x0F, 3});  // speed 3
  }
  Load(m);
  EXPECT_EQ(Rows(RunTicks(7)), "0.0 1.5x3 1.6x3");
  EXPECT_EQ(Player->rowEvents[2].note, 7);
}

TEST(Sequencer, PatternLoop) {
  Module m = ShortPatterns(2, 6, 1);
  m.patterns[0].events = {{1, 0, None, None, None, Extended(6), 0},
                          {3, 0, None, None, None, Extended(6), 2}};
  Load(m);
  // Rows 1..3 three times; on purpose the next pattern then starts at the loop's row.
  EXPECT_EQ(Rows(RunTicks(16)), "0.0 0.1 0.2 0.3 0.1 0.2 0.3 0.1 0.2 0.3 0.4 0.5 1.1 1.2 1.3 1.4");
}

// As in PatLoop-Break.xm: a loop started in one pattern and ended in the next plays rows of
// that pattern again, which the song's length must not take for the song coming round; it ends
// where play comes back to order 0 row 0.
TEST(Sequencer, ALoopAcrossPatternsIsNotTheSongsEnd) {
  Module m = ShortPatterns(2, 4, 1);
  m.patterns[0].events = {{2, 0, None, None, None, Extended(6), 0}, {3, 0, None, None, None, 0xD, 0}};
  m.patterns[1].events = {{1, 0, None, None, None, Extended(6), 1}};
  Load(m);
  std::string rows = Rows(RunTicks(14));
  EXPECT_EQ(rows, "0.0 0.1 0.2 0.3 1.0 1.1 1.2 1.3 0.2 0.3 1.0 1.1 1.2 1.3");
  SongTiming timing;
  std::string error;
  ASSERT_TRUE(MeasureSong(Image, 64, timing, error)) << error;
  EXPECT_TRUE(timing.ended);
  EXPECT_EQ(timing.ticks, 14u) << rows;
}

TEST(Sequencer, PatternLoopsPerChannelAndNested) {
  Module m = ShortPatterns(1, 4, 1);
  // Channel 1 loops rows 1..2 once more inside channel 0's loop of rows 0..3. Channel 1's loop
  // row is the last break row set, so the song comes round to row 1.
  m.patterns[0].events = {{0, 0, None, None, None, Extended(6), 0},
                          {1, 1, None, None, None, Extended(6), 0},
                          {2, 1, None, None, None, Extended(6), 1},
                          {3, 0, None, None, None, Extended(6), 1}};
  Load(m);
  EXPECT_EQ(Rows(RunTicks(13)), "0.0 0.1 0.2 0.1 0.2 0.3 0.0 0.1 0.2 0.1 0.2 0.3 0.1");
}

TEST(Sequencer, PatternDelay) {
  struct Case {
    std::vector<int> delays;  // EEx parameters on channels 0, 1, ... of row 1 (-1: none)
    const char* rows;
  } cases[] = {
      {{2}, "0.0x2 0.1x6 0.2x2"},
      {{0}, "0.0x2 0.1x2 0.2x2 0.0x2 0.1x2"},
      {{3, 1}, "0.0x2 0.1x4 0.2x2 0.0x2"},  // the rightmost channel's delay counts...
      {{3, 0}, "0.0x2 0.1x2 0.2x2 0.0x2 0.1x2"},  // ...even with parameter 0
      {{-1, 1}, "0.0x2 0.1x4 0.2x2 0.0x2"},
  };
  for (const Case& c : cases) {
    Module m = ShortPatterns(1, 3, 2);
    for (size_t i = 0; i < c.delays.size(); i++)
      if (c.delays[i] >= 0)
        m.patterns[0].events.push_back({1, int(i), None, None, None, Extended(0xE), c.delays[i]});
    Load(m);
    EXPECT_EQ(Rows(RunTicks(10)), c.rows);
  }
}

// A delayed row is read once: a speed change on it is not undone or repeated, and its repeats
// run at the new speed.
TEST(Sequencer, PatternDelayWithASpeedChange) {
  Module m = ShortPatterns(1, 3, 2);
  m.patterns[0].events = {{1, 0, None, None, None, Extended(0xE), 1}, {1, 1, None, None, None, 0x0F, 3}};
  Load(m);
  EXPECT_EQ(Rows(RunTicks(11)), "0.0x2 0.1x6 0.2x3");
}

TEST(Sequencer, PatternLoopInsideADelayedRow) {
  Module m = ShortPatterns(1, 4, 1);
  m.patterns[0].events = {{1, 0, None, None, None, Extended(6), 0},
                          {2, 0, None, None, None, Extended(6), 1},
                          {2, 1, None, None, None, Extended(0xE), 1}};
  Load(m);
  // The loop's break overrides the delay's repeat, but the repeat still comes: row 1 comes
  // back without being read.
  EXPECT_EQ(Rows(RunTicks(7)), "0.0 0.1 0.2 0.1 0.2x2 0.3");
}

// Tick k + 1 comes 2,983,615 / BPM after tick k, with the BPM in force once tick k has run; a
// speed change takes effect on its own row.
TEST(Sequencer, SpeedAndTempoChangesMoveTheTicks) {
  Module m = ShortPatterns(1, 8, 3);
  m.patterns[0].events = {{1, 0, None, None, None, 0x0F, 2},
                          {2, 2, None, None, None, 0x0F, 150},
                          {3, 1, None, None, None, 0x0F, 0},  // F00: nothing
                          {4, 0, None, None, None, 0x0F, 4},
                          {4, 1, None, None, None, 0x0F, 255}};
  Load(m);
  std::vector<Tick> ticks = RunTicks(16);
  EXPECT_EQ(Rows(ticks), "0.0x3 0.1x2 0.2x2 0.3x2 0.4x4 0.5x3");
  // Expected times: rows 0 and 1 at 125 BPM, the tempo 150 from row 2's first tick, 255 from
  // row 4's.
  std::vector<int> bpm = {125, 125, 125, 125, 125, 150, 150, 150, 150, 255, 255, 255, 255, 255, 255, 255};
  int64_t t = 65536;
  for (size_t k = 0; k < ticks.size(); k++) {
    EXPECT_EQ(ticks[k].time, t) << "tick " << k;
    t += TempoTickTicks / bpm[k];
  }
  EXPECT_EQ(PlayerNextTickTime(), t);
}

// MusicGetPosition and MusicGetTimer on the host's timer: tick 0 one longest interval after
// MusicStart, the timer passing 0 one tick later.
TEST(MusicClock, PositionAndTimerFollowTheTimer) {
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  Module m = ShortPatterns(2, 4, 2);
  Load(m);
  MusicStart(0);
  struct Case {
    int64_t t;
    uint16_t position;
  } cases[] = {
      {0, 0}, {65535, 0}, {65536, 0x0000}, {65536 + 2 * 23868 - 1, 0x0000}, {65536 + 2 * 23868, 0x0001},
      {65536 + 8 * 23868, 0x0100}, {65536 + 15 * 23868, 0x0103}, {65536 + 16 * 23868, 0x0000},
  };
  for (const Case& c : cases) {
    Host.timerTicks = c.t;
    EXPECT_EQ(MusicGetPosition(), c.position) << c.t;
    EXPECT_EQ(MusicGetTimer(), int32_t(c.t - 65536 - 23868)) << c.t;
  }
  MusicStop();
}

// With the renderer running the ticks ahead, a reading of an earlier time still gets the row
// that was playing then.
TEST(MusicClock, TheHistoryAnswersForEarlierTimes) {
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  Load(ShortPatterns(1, 64, 1));
  MusicStart(0);
  PlayerAttachRenderer(true);
  PlayerAdvanceTo(65536 + 40 * 23868);
  Host.timerTicks = 65536 + 10 * 23868 + 5;
  EXPECT_EQ(MusicGetPosition(), 10);
  Host.timerTicks = 65536 + 40 * 23868 + 100000;  // not rendered yet: the latest tick's row
  EXPECT_EQ(MusicGetPosition(), 40);
  EXPECT_EQ(PlayerPositionAt(65536 + 30 * 23868 - 1), 29);
  EXPECT_EQ(PlayerPositionAt(1000), 0);
  MusicStop();
}

// The timeline's last cue: order 35 row 32 at t = 65,536 + 23,868 x 5 x (35 x 64 + 32), both
// with the built-in module and with the stand-in a refused module leaves.
TEST(MusicClock, TheLastCueComesOnTime) {
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  std::vector<uint8_t> builtIn(MusicModule, MusicModule + MusicModuleBytes);
  uint8_t placeholder[] = {'M', 'X', 'M', 0};
  struct Case {
    uint8_t* image;
    uint32_t bytes;
    int loaded;
  } cases[] = {{builtIn.data(), uint32_t(builtIn.size()), 1}, {placeholder, 4, 0}};
  const int64_t cue = 65536 + 23868LL * 5 * (35 * 64 + 32);
  for (const Case& c : cases) {
    EXPECT_EQ(MusicLoad(WorkArea, 65536, c.image, c.bytes, 0), c.loaded);
    MusicStart(0);
    Host.timerTicks = cue - 1;
    EXPECT_EQ(MusicGetPosition(), 0x231F);
    Host.timerTicks = cue;
    EXPECT_EQ(MusicGetPosition(), 0x2320);
    Host.timerTicks = 65536 + 23868LL * 5 * 36 * 64;  // after order 35: order 0 again
    EXPECT_EQ(MusicGetPosition(), 0x0000);
    EXPECT_EQ(MusicGetTimer(), int32_t(Host.timerTicks - 65536 - 23868));
    MusicStop();
  }
}

}  // namespace
