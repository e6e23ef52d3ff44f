// FastTracker II's rules found on modules outside the XM test set, each with a small module
// that shows it: what the channel holds tick by tick, as FastTracker II (and, where they agree
// with it, openmpt123 and xmp) play these rows.
#include <gtest/gtest.h>

#include <vector>

#include "music/card.h"
#include "music/card_state.h"
#include "music/music.h"
#include "music/periods.h"
#include "music/player.h"
#include "mxm_test_images.h"

namespace {

using namespace testmxm;

alignas(16) uint8_t WorkArea[MusicWorkAreaBytes];
std::vector<uint8_t> Image;

constexpr int C4 = 49;

Sample Square(uint8_t volume = 64, uint8_t panning = 128) {
  Sample s;
  for (int i = 0; i < 64; i++) s.values.push_back(int16_t(i < 32 ? 100 : -100));
  s.looped = true;
  s.volume = volume;
  s.panning = panning;
  return s;
}

Instrument OneSample(Sample s = Square()) {
  Instrument ins;
  ins.samples = {s};
  return ins;
}

void Load(std::vector<Event> events, std::vector<Instrument> instruments, uint8_t speed,
          bool linear = true) {
  Module m;
  m.channels = 2;
  m.speed = speed;
  if (!linear) m.flags = 0;
  m.instruments = instruments;
  m.patterns[0].events = events;
  Image = Build(m);
  CardReset();
  ASSERT_EQ(MusicLoad(WorkArea, 65536, Image.data(), uint32_t(Image.size()), 0x240), 1);
}

// Channel c after each of `ticks` ticks.
std::vector<PlayerChannel> RunTicks(int ticks, int c = 0) {
  std::vector<PlayerChannel> out;
  for (int i = 0; i < ticks; i++) {
    PlayerTick();
    out.push_back(Player->channels[c]);
  }
  return out;
}

// A lone instrument number on a channel that has not been given a note yet is taken up by the
// channel's next note, which plays that instrument with its sample's volume and panning (as
// openmpt123 plays it; xmp takes the volume but not the panning). Once a note has been given,
// even one that played nothing for want of an instrument, a lone number only sets the defaults
// of what is playing: the next note keeps volume 0 (libxm's trigger-types.xm).
TEST(Ft2Rules, ALoneInstrumentBeforeAnyNoteIsTakenUpByTheNextNote) {
  Load({{0, 0, None, 1}, {0, 1, C4}, {1, 1, None, 1}, {2, 0, C4}, {2, 1, C4}},
       {OneSample(Square(40, 30)), OneSample()}, 2);
  std::vector<PlayerChannel> fresh = RunTicks(6, 0);
  EXPECT_EQ(fresh[1].finalVolume, 0);  // nothing plays before the note
  EXPECT_EQ(fresh[4].instrumentNumber, 1);
  EXPECT_NE(fresh[4].sampleOffset, 0u);
  EXPECT_EQ(fresh[4].volume, 40);
  EXPECT_EQ(fresh[4].panning, 30);
  EXPECT_GT(fresh[4].finalVolume, 0);
  const PlayerChannel& given = Player->channels[1];
  EXPECT_NE(given.sampleOffset, 0u);
  EXPECT_EQ(given.volume, 0);
  EXPECT_EQ(given.finalVolume, 0);
}

// A key-off delayed by EDx sets the volume column's volume on its tick but not its panning
// (openmpt123 keeps the centre; xmp pans); a delayed note takes both.
TEST(Ft2Rules, ADelayedKeyOffIgnoresTheVolumeColumnPanning) {
  Instrument held = OneSample();
  held.volumeEnvelope = {{4, 64}, {0, 64}};
  held.volumeSustain = 0;
  struct Case {
    Event delayed;
    int panning, volume;  // after the delay's tick
  } cases[] = {
      {{1, 0, mxm::NoteKeyOff, None, 0xC0, Extended(0xD), 2}, 128, 64},
      {{1, 0, mxm::NoteKeyOff, None, 0x30, Extended(0xD), 2}, 128, 32},
      {{1, 0, C4, None, 0xC0, Extended(0xD), 2}, 0, 64},
      {{1, 0, mxm::NoteKeyOff, None, 0xC0}, 0, 64},  // without a delay the panning is set
  };
  for (const Case& c : cases) {
    Load({{0, 0, C4, 1}, c.delayed}, {held}, 4);
    std::vector<PlayerChannel> t = RunTicks(8);
    EXPECT_EQ(t[7].panning, c.panning) << int(c.delayed.note) << " " << int(c.delayed.volume);
    EXPECT_EQ(t[7].volume, c.volume) << int(c.delayed.note) << " " << int(c.delayed.volume);
  }
}

// A note beside tone portamento while an empty instrument is in force still sets the slide's
// target, of relative note 0 and finetune 0 (FastTracker II; openmpt123 keeps no target, xmp
// one of the last sample's relative note): a later 300 slides towards it.
TEST(Ft2Rules, TonePortamentoOnAnEmptyInstrumentSetsItsTarget) {
  Sample high = Square();
  high.relativePitch = 12 * 256;
  const int G4 = C4 + 7;
  std::vector<Event> events = {{0, 0, C4, 1}, {1, 0, C4, 2}, {2, 0, G4, None, None, 0x3, 255},
                               {3, 0, C4, 1}};
  for (int row = 4; row < 12; row++) events.push_back({row, 0, None, None, None, 0x3, 0});
  Load(events, {OneSample(high), Instrument{}}, 2);
  std::vector<PlayerChannel> t = RunTicks(24);
  const int32_t target = NotePeriod(true, G4 - 1, 0);
  EXPECT_EQ(t[4].targetPeriod, target);  // set on row 2, on the empty instrument
  EXPECT_EQ(t[6].period, NotePeriod(true, C4 - 1 + 12, 0));  // row 3: C-4 of relative note +12
  EXPECT_EQ(t[23].period, target);  // the slide from C-5 down to G-4
  EXPECT_GT(t[23].finalVolume, 0);
}

}  // namespace
