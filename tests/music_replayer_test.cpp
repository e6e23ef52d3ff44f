// The replayer's channels: notes through key maps, periods and rates of both tables, envelopes
// with sustain and loops, fade-out, auto-vibrato, the volume column and the effects with
// FastTracker II's memories and quirks, and what the card is told.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/card.h"
#include "music/card_state.h"
#include "music/music.h"
#include "music/periods.h"
#include "music/player.h"
#include "player_test_support.h"

namespace {

using namespace testmxm;

// This file's instruments play a saw unless they say otherwise.
Instrument OneSample() { return OneSample(Saw()); }

Module OneChannel(std::vector<Event> events, std::vector<Instrument> instruments = {OneSample()},
                  uint8_t speed = 4) {
  return TwoChannels(events, instruments, speed);
}

std::vector<int> Volumes(const std::vector<PlayerChannel>& ticks) {
  std::vector<int> v;
  for (const PlayerChannel& c : ticks) v.push_back(c.volume);
  return v;
}

std::vector<int> Periods(const std::vector<PlayerChannel>& ticks) {
  std::vector<int> v;
  for (const PlayerChannel& c : ticks) v.push_back(c.finalPeriod);
  return v;
}

constexpr int C4 = 49;  // note number of C-4

TEST(Periods, NotesAndRatesOfBothTables) {
  EXPECT_EQ(NotePeriod(true, 48, 0), 4608);
  EXPECT_EQ(NotePeriod(true, 0, 0), 7680);
  EXPECT_EQ(NotePeriod(true, 48, 127), 4608 - 15 * 4);  // only the top five bits count
  EXPECT_EQ(NotePeriod(true, 48, -128), 4608 + 64);
  EXPECT_EQ(NotePeriod(false, 48, 0), 1712);
  EXPECT_EQ(NotePeriod(false, 60, 0), 856);
  EXPECT_EQ(NotePeriod(false, 49, 0), 1616);
  EXPECT_DOUBLE_EQ(PeriodFrequency(true, 4608), 8363.0);
  EXPECT_DOUBLE_EQ(PeriodFrequency(true, 4608 - 768), 16726.0);
  EXPECT_NEAR(PeriodFrequency(true, 4608 - 64), 8363.0 * std::pow(2.0, 1.0 / 12), 1e-6);
  EXPECT_DOUBLE_EQ(PeriodFrequency(false, 1712), 8363.0);
  EXPECT_EQ(PeriodFrequency(false, 0), 0.0);
  // Snapping: the nearest semitone on the finetune grid, then up; never past B-7 + 15/16.
  EXPECT_EQ(SnapPeriod(true, 4608 - 32, 0, 0), 4608);  // halfway stays below
  EXPECT_EQ(SnapPeriod(true, 4608 - 33, 0, 0), 4608 - 64);
  EXPECT_EQ(SnapPeriod(true, 4608, 0, 7), 4608 - 7 * 64);
  EXPECT_EQ(SnapPeriod(true, 1664, 0, 15), 1540);
}

TEST(Replayer, NotesPickTheirSampleThroughTheKeyMap) {
  Instrument ins;
  Sample low = Saw(), high = Saw(32);
  high.relativePitch = 12 * 256;
  high.volume = 40;
  ins.samples = {low, high};
  for (int n = 60; n < 96; n++) ins.keyMap[n] = 1;
  ins.keyMap[10] = 5;  // names a sample the instrument lacks
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, 61, None}, {2, 0, 11, None}, {3, 0, C4, 9}}, {ins}, 1));
  std::vector<PlayerChannel> t = RunTicks(4);
  EXPECT_EQ(t[0].finalPeriod, 4608);
  EXPECT_EQ(t[0].volume, 64);
  EXPECT_EQ(t[1].finalPeriod, 4608 - 24 * 64);  // C-5 on a sample an octave up
  EXPECT_EQ(t[1].volume, 64);                   // no instrument number: the volume stays
  EXPECT_EQ(t[2].sampleOffset, 0u);             // the missing sample plays nothing
  EXPECT_EQ(t[2].finalVolume, 0);
  EXPECT_EQ(t[3].finalPeriod, 4608);  // instrument 9 is past the count: instrument 1 plays
  EXPECT_NE(t[3].sampleOffset, 0u);
}

TEST(Replayer, TheCardGetsTheSampleAndTheFinalValues) {
  Sample s = Saw(100);
  s.loopStart = 20;
  s.pingPong = true;
  s.volume = 32;
  s.panning = 200;
  LoadOnCard(OneChannel({{0, 0, C4, 1}}, {OneSample(s)}));
  RunTicks(1);
  const CardVoice& v = CardVoices[0];
  EXPECT_TRUE(v.playing);
  EXPECT_EQ(v.startByte, 0u);
  EXPECT_EQ(v.lastValue, 99u);
  EXPECT_EQ(v.loopValue, 20u);
  EXPECT_EQ(v.mode, mxm::ModeLooped | mxm::ModePingPong);
  EXPECT_DOUBLE_EQ(v.valuesPerSecond, 8363.0);
  EXPECT_EQ(Player->channels[0].finalVolume, 32767);  // half volume
  EXPECT_EQ(Player->channels[0].finalPanning, 200);
  // Without a card nothing is sent, but the values are the same.
  LoadOnCard(OneChannel({{0, 0, C4, 1}}, {OneSample(s)}), 0);
  RunTicks(1);
  EXPECT_FALSE(CardVoices[0].playing);
  EXPECT_EQ(Player->channels[0].finalVolume, 32767);
}

TEST(Replayer, AmigaPeriodsAndTheirBounds) {
  Module m = OneChannel({{0, 0, C4, 1, None, 0x1, 0x40}}, {OneSample()}, 8);
  m.flags = 0;
  m.minimumPeriod = 1000;
  LoadOnCard(m);
  std::vector<int> p = Periods(RunTicks(8));
  EXPECT_EQ(p, (std::vector<int>{1712, 1456, 1200, 1000, 1000, 1000, 1000, 1000}));
  EXPECT_NEAR(Player->channels[0].frequency, 8363.0 * 1712 / 1000, 1e-9);
}

// Points (ticks to the next point, value): 64 for 2 ticks down to 32, 4 ticks to 0, sustain at
// point 1, loop 1..2.
TEST(Replayer, VolumeEnvelopeWithSustainLoopAndKeyOff) {
  Instrument ins = OneSample();
  ins.volumeEnvelope = {{2, 64}, {4, 32}, {0, 0}};
  ins.volumeSustain = 1;
  ins.volumeLoopStart = 1;
  ins.volumeLoopEnd = 2;
  ins.fadeOut = 4096;
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {2, 0, mxm::NoteKeyOff, None}}, {ins}, 4));
  std::vector<PlayerChannel> t = RunTicks(16);
  std::vector<int> env;
  for (const PlayerChannel& c : t) env.push_back(c.volumeEnvelope.value8 >> 8);
  // Held at the sustain point until key-off at tick 8; then on to point 2, back to point 1
  // by the loop, and so on, while the fade-out runs.
  EXPECT_EQ(env, (std::vector<int>{64, 48, 32, 32, 32, 32, 32, 32, 32, 24, 16, 8, 32, 24, 16, 8}));
  EXPECT_EQ(t[7].fadeVolume, 32768);
  EXPECT_EQ(t[8].fadeVolume, 32768 - 4096);
  EXPECT_EQ(t[15].fadeVolume, 0);
  EXPECT_EQ(t[15].finalVolume, 0);
  EXPECT_EQ(t[1].finalVolume, uint16_t((uint64_t(64) * 64 * 32768 * (48 << 8) * 65535) >> 41));
}

TEST(Replayer, KeyOffWithoutAVolumeEnvelopeCutsUnlessAVolumeStandsBeside) {
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, mxm::NoteKeyOff, None}, {2, 0, C4, 1},
                   {3, 0, mxm::NoteKeyOff, None, 0x30}, {4, 0, None, None, None, 0x14, 2}},
                  {OneSample()}, 4));
  std::vector<int> v = Volumes(RunTicks(20));
  EXPECT_EQ(v[4], 0);    // key-off
  EXPECT_EQ(v[8], 64);   // the new note's default volume
  EXPECT_EQ(v[12], 32);  // key-off beside a volume: the volume stands
  EXPECT_EQ(v[17], 32);  // K02: key-off on tick 2 of its row
  EXPECT_EQ(v[18], 0);
}

TEST(Replayer, PanningEnvelopeAndFinalPanning) {
  Instrument ins = OneSample();
  ins.panningEnvelope = {{4, 32}, {0, 64}};
  Module m = OneChannel({{0, 0, C4, 1, None, 0x8, 192}}, {ins}, 8);
  LoadOnCard(m);
  std::vector<PlayerChannel> t = RunTicks(6);
  // Panning 192 has 64 steps of room to the right: envelope 32..64 moves it by up to 64.
  EXPECT_EQ(t[0].finalPanning, 192);
  EXPECT_EQ(t[2].finalPanning, 192 + 32);
  EXPECT_EQ(t[4].finalPanning, 255);
}

TEST(Replayer, AutoVibratoSweepsAndKeyOffDropsAnUnfinishedSweep) {
  Instrument ins = OneSample();
  ins.vibratoWaveform = 2;  // square: +64 or -64
  ins.vibratoDepth = 8;
  ins.vibratoSweep = 4;
  ins.vibratoRate = 0;
  ins.volumeEnvelope = {{0, 64}, {0, 64}};
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, mxm::NoteKeyOff, None}}, {ins}, 2));
  std::vector<int> p = Periods(RunTicks(4));
  // Position 0 of the square is -64: the depth grows 2 per tick; after key-off at tick 2 one
  // step of the sweep is left.
  EXPECT_EQ(p, (std::vector<int>{4608 - 2, 4608 - 4, 4608 - 2, 4608 - 2}));
}

TEST(Replayer, VolumeSlidesAndTheirMemories) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0xA, 0x02},
                   {1, 0, None, None, None, 0xA, 0x00},          // A00: the memory
                   {2, 0, None, None, None, 0xA, 0x30},          // up 3
                   {3, 0, None, None, None, Extended(0xB), 4},   // EB4 once
                   {4, 0, None, None, None, Extended(0xA), 0},   // EA0: its own memory (none)
                   {5, 0, None, None, 0x65},                     // column: down 5 a tick
                   {6, 0, None, None, 0x92}},                    // column: fine up 2
                  {OneSample()}, 3));
  std::vector<int> v = Volumes(RunTicks(21));
  EXPECT_EQ(v, (std::vector<int>{64, 62, 60, 60, 58, 56, 56, 59, 62, 58, 58, 58, 58, 58, 58,
                                 58, 53, 48, 50, 50, 50}));
}

TEST(Replayer, PortamentoMemoriesAreApart) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x1, 0x04}, {1, 0, None, None, None, Extended(0x1), 0},
                   {2, 0, None, None, None, 0x2, 0}, {3, 0, None, None, None, Extended(0x2), 3}},
                  {OneSample()}, 2));
  std::vector<int> p = Periods(RunTicks(8));
  // 1xx slides on ticks after the first; E10 has no memory of its own yet; 200 neither.
  EXPECT_EQ(p, (std::vector<int>{4608, 4592, 4592, 4592, 4592, 4592, 4604, 4604}));
}

TEST(Replayer, TonePortamentoSlidesToTheNoteAndKeepsItsDirection) {
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, C4 + 1, None, None, 0x3, 0x08},
                   {2, 0, None, None, None, 0x3, 0}, {3, 0, None, None, None, 0x3, 0}},
                  {OneSample()}, 4));
  std::vector<int> p = Periods(RunTicks(16));
  // 32 per tick towards 4544; once there the direction is "down" and further 300 stays put.
  EXPECT_EQ(p, (std::vector<int>{4608, 4608, 4608, 4608, 4608, 4576, 4544, 4544, 4544, 4544,
                                 4544, 4544, 4544, 4544, 4544, 4544}));
  EXPECT_EQ(Player->channels[0].portaDirection, 1);
}

TEST(Replayer, ArpeggioFollowsTheRowCountdown) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x0, 0x47}}, {OneSample()}, 6));
  std::vector<int> p = Periods(RunTicks(6));
  // Ticks 0..5 count 6..1 down: base, y, x, base, y, x.
  EXPECT_EQ(p, (std::vector<int>{4608, 4608 - 7 * 64, 4608 - 4 * 64, 4608, 4608 - 7 * 64,
                                 4608 - 4 * 64}));
}

TEST(Replayer, VibratoSineAndItsPitchComingBack) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x4, 0x88}, {1, 0, None, None, None, 0xA, 0}}, {OneSample()}, 4));
  std::vector<int> p = Periods(RunTicks(5));
  // Speed 8 steps the position by 32: sine table entries 0, 8, 16 (0, 180, 255), depth 8 >> 5.
  EXPECT_EQ(p, (std::vector<int>{4608, 4608, 4608 + (180 * 8 >> 5), 4608 + (255 * 8 >> 5), 4608}));
}

TEST(Replayer, NoteDelayPlaysTheRowLaterAndWithoutANoteTheLastNote) {
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, C4 + 12, None, 0x20, Extended(0xD), 2},
                   {2, 0, None, None, None, Extended(0xD), 1}},
                  {OneSample()}, 4));
  std::vector<PlayerChannel> t = RunTicks(12);
  EXPECT_EQ(t[5].finalPeriod, 4608);  // the old note until the delay's tick
  EXPECT_EQ(t[5].volume, 64);
  EXPECT_EQ(t[6].finalPeriod, 4608 - 768);
  EXPECT_EQ(t[6].volume, 16);          // the volume column goes with the note
  EXPECT_EQ(t[9].finalPeriod, 4608 - 768);
  EXPECT_EQ(CardVoices[0].playing, true);
}

TEST(Replayer, RetriggersAndMultiRetrigVolumes) {
  Instrument ins = OneSample();
  ins.volumeEnvelope = {{4, 64}, {0, 0}};
  LoadOnCard(OneChannel({{0, 0, C4, 1, 0x50, Extended(0x9), 2}, {1, 0, None, None, None, 0x1B, 0x52}},
                  {ins}, 4));
  std::vector<PlayerChannel> t = RunTicks(8);
  // E92: the envelope starts over on ticks 2 (its value 64 again), the volume stays.
  EXPECT_EQ(t[1].volumeEnvelope.value8 >> 8, 48);
  EXPECT_EQ(t[2].volumeEnvelope.value8 >> 8, 64);
  // R52: every second tick (the first tick counts) 16 down, without touching the envelope.
  EXPECT_EQ(Volumes(t), (std::vector<int>{64, 64, 64, 64, 64, 48, 48, 32}));
  EXPECT_EQ(t[7].volumeEnvelope.value8 >> 8, 0);
}

// On a note delay's tick the volume column's slide runs first and the note then starts; with
// an instrument number the default volume wins, and fine slides of the column are lost.
TEST(Replayer, NoteDelayAndTheVolumeColumn) {
  struct Case {
    Event delayed;
    int volumeAfter;  // the channel's volume on the delay's tick
  } cases[] = {
      {{1, 0, None, None, 0x64, Extended(0xD), 2}, 64 - 4 - 4},  // slides on ticks 1 and 2
      {{1, 0, None, 1, 0x64, Extended(0xD), 2}, 64},             // the default volume wins
      {{1, 0, None, None, 0x84, Extended(0xD), 2}, 64},          // the fine slide is lost
      {{1, 0, None, None, 0x30, Extended(0xD), 2}, 32},          // a set volume stands
  };
  for (const Case& c : cases) {
    LoadOnCard(OneChannel({{0, 0, C4, 1}, c.delayed}, {OneSample()}, 4));
    std::vector<PlayerChannel> t = RunTicks(7);
    EXPECT_EQ(t[6].volume, c.volumeAfter) << int(c.delayed.volume);
    EXPECT_EQ(t[6].lastNote, C4);
  }
}

// Rxy counts the row's first tick, except where the volume column holds anything but a panning
// or a volume of 0 on a row without a note or instrument (FastTracker II's recording in
// RetrigTick0.xm).
TEST(Replayer, MultiRetrigCountsTheFirstTick) {
  struct Case {
    Event row;
    int retrigTick;  // the first tick of row 1 that starts the sample again
  } cases[] = {
      {{1, 0, None, None, None, 0x1B, 0x82}, 1},
      {{1, 0, None, None, 0x10, 0x1B, 0x82}, 1},
      {{1, 0, None, None, 0x50, 0x1B, 0x82}, 2},
      {{1, 0, None, None, 0xC8, 0x1B, 0x82}, 1},
      {{1, 0, None, 1, 0x50, 0x1B, 0x82}, 2},
      {{1, 0, None, None, 0x81, 0x1B, 0x82}, 2},
  };
  for (const Case& c : cases) {
    // Row 0 retriggers on its last tick (R81 every tick), so row 1 starts counting from 0.
    LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x1B, 0x81}, c.row}, {OneSample()}, 4));
    int first = -1;
    for (int tick = -4; tick < 4 && first < 0; tick++) {
      PlayerTick();
      if (tick >= 0 && CardVoices[0].positionX32 == 0) first = tick;
      int16_t frames[64];
      CardMix(frames, 32, 48000);  // moves the voice on, so a start shows as position 0
    }
    EXPECT_EQ(first, c.retrigTick) << int(c.row.volume) << " " << int(c.row.instrument);
  }
}

// A lone instrument number starts the envelopes and takes the defaults and fade-out of the
// instrument that is playing, not of the one it names.
TEST(Replayer, LoneInstrumentNumbers) {
  Instrument fast = OneSample(), slow = OneSample();
  fast.fadeOut = 4096;
  slow.fadeOut = 16;
  slow.samples[0].volume = 20;
  LoadOnCard(OneChannel({{0, 0, C4, 1, 0x30}, {1, 0, None, 2}, {2, 0, mxm::NoteKeyOff, None}},
                  {fast, slow}, 2));
  std::vector<PlayerChannel> t = RunTicks(6);
  EXPECT_EQ(t[2].volume, 64);  // instrument 1's sample default
  EXPECT_EQ(t[2].instrumentNumber, 2);
  EXPECT_EQ(t[4].fadeVolume, 32768 - 4096);
}

// An instrument without samples (what XM's numbers past the count become) has no envelopes to
// start over: the positions stay, and go on once a note brings an envelope back.
TEST(Replayer, AnEmptyInstrumentLeavesTheEnvelopePositions) {
  Instrument ins = OneSample();
  ins.volumeEnvelope = {{8, 64}, {0, 0}};  // 8 down a tick
  LoadOnCard(OneChannel({{0, 0, C4, 1}, {1, 0, C4, 2}, {2, 0, None, 1}, {3, 0, C4, None, 0x50}},
                  {ins, Instrument{}}, 2));
  std::vector<PlayerChannel> t = RunTicks(7);
  EXPECT_EQ(t[1].volumeEnvelope.value8 >> 8, 56);
  EXPECT_EQ(t[3].finalVolume, 0);  // the empty instrument plays nothing, and sets volume 0
  EXPECT_EQ(t[5].keyReleased, 0);
  EXPECT_EQ(t[6].volumeEnvelope.value8 >> 8, 48);  // on from where instrument 1 left it
  EXPECT_NE(t[6].finalVolume, 0);
}

TEST(Replayer, SampleOffsetPastTheEndCutsTheNote) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x9, 0x01}}, {OneSample(Saw(256))}, 2));
  RunTicks(1);
  EXPECT_EQ(Player->channels[0].sampleOffset, 0u);
  EXPECT_FALSE(CardVoices[0].playing);
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x9, 0x01}}, {OneSample(Saw(300))}, 2));
  RunTicks(1);
  EXPECT_EQ(Player->channels[0].startOffset, 256u);
  EXPECT_TRUE(CardVoices[0].playing);
}

// A note on an empty instrument plays an empty sample, and as with any sample 9xx beside it is
// remembered (and cuts).
TEST(Replayer, SampleOffsetMemoryOnAnEmptyInstrument) {
  LoadOnCard(OneChannel({{0, 0, C4, 1, None, 0x9, 0x02}, {1, 0, C4, 2, None, 0x9, 0x01},
                   {2, 0, C4, 1, None, 0x9, 0x00}},
                  {OneSample(Saw(300)), Instrument{}}, 1));
  std::vector<PlayerChannel> t = RunTicks(3);
  EXPECT_EQ(t[0].sampleOffset, 0u);  // 512 is past the end
  EXPECT_EQ(t[1].sampleOffsetMemory, 1);
  EXPECT_EQ(t[1].sampleOffset, 0u);
  EXPECT_EQ(t[2].startOffset, 256u);
  EXPECT_TRUE(CardVoices[0].playing);
}

TEST(Replayer, GlobalVolumeAndIgnoredCodes) {
  Module plain = OneChannel({{0, 0, C4, 1, 0x30}, {1, 0, None, None, None, 0x10, 32}}, {OneSample()}, 2);
  LoadOnCard(plain);
  std::vector<PlayerChannel> t = RunTicks(4);
  EXPECT_EQ(t[2].finalVolume, uint16_t((uint64_t(32) * 32 * 32768 * 16384 * 65535) >> 41));
  // Codes from 0x34 on leave every channel as it was.
  Module noisy = plain;
  noisy.patterns[0].events = {{0, 0, C4, 1, 0x30, 0x40, 0x12}, {1, 0, None, None, None, 0x10, 32},
                              {1, 1, None, None, None, 0xFF, 0xFF}};
  LoadOnCard(noisy);
  std::vector<PlayerChannel> u = RunTicks(4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(u[i].finalVolume, t[i].finalVolume);
    EXPECT_EQ(u[i].finalPeriod, t[i].finalPeriod);
  }
}

TEST(Replayer, FlagBit1KeepsTheChannelPanning) {
  Sample s = Saw();
  s.panning = 10;
  Module m = OneChannel({{0, 0, None, None, 0xC8}, {1, 0, C4, 1}}, {OneSample(s)}, 1);
  LoadOnCard(m);
  EXPECT_EQ(RunTicks(2)[1].finalPanning, 10);
  m.flags |= mxm::FlagKeepChannelPanning;
  LoadOnCard(m);
  EXPECT_EQ(RunTicks(2)[1].finalPanning, 128);
}

}  // namespace
