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
#include "music/replayer.h"
#include "player_test_support.h"

namespace {

using namespace testmxm;

constexpr int C4 = 49;

// This file's instruments play a square wave unless they say otherwise.
Instrument OneSample() { return OneSample(Square()); }

void Load(std::vector<Event> events, std::vector<Instrument> instruments, uint8_t speed,
          bool linear = true) {
  LoadOnCard(TwoChannels(events, instruments, speed, linear));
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

// The volume envelope's value after each of `ticks` ticks.
std::vector<int> EnvelopeTicks(int ticks) {
  std::vector<int> values;
  for (const PlayerChannel& c : RunTicks(ticks)) values.push_back(c.volumeEnvelope.value8 >> 8);
  return values;
}

// After a key-off the volume envelope moves on from where it was. One held at its sustain point
// shows that point's value once more on the key-off's tick and leaves it on the next, whether
// the key-off is a note-column one on a row or a Kxx at a later tick; one not yet at its
// sustain point goes through it. Checked tick by tick against openmpt123 and xmp (black box,
// a constant sample's level per tick), which play every case below at these ticks, except
// where noted, and against FastTracker II's recordings in EnvLoops.xm and EnvOff.xm of the XM
// test set, which our replayer matches (xm_check): no case was found in which FastTracker II's
// next point comes a tick later, so none of these moved.
TEST(Ft2Rules, AfterAKeyOffTheVolumeEnvelopeGoesOnFromWhereItWas) {
  Instrument sustained = OneSample();
  sustained.volumeEnvelope = {{2, 64}, {4, 48}, {4, 16}, {0, 0}};  // points at 0, 2, 6 and 10
  sustained.volumeSustain = 1;
  // Loop from point 1 to point 2, which is also the sustain point.
  Instrument looped = OneSample();
  looped.volumeEnvelope = {{2, 64}, {2, 32}, {4, 48}, {0, 0}};  // points at 0, 2, 4 and 8
  looped.volumeSustain = 2;
  looped.volumeLoopStart = 1;
  looped.volumeLoopEnd = 2;
  const int K = fx::KeyOff;
  struct Case {
    const char* what;
    Event off;
    const Instrument* instrument;
    int from;                 // first tick of `values`
    std::vector<int> values;  // the envelope's value on ticks from, from + 1, ...
  } cases[] = {
      // Held since tick 2; key-off on row 2 (tick 8).
      {"held, note-column key-off", {2, 0, mxm::NoteKeyOff}, &sustained, 7, {48, 48, 40, 32, 24, 16, 12, 8}},
      // Held; K02 on row 2 releases on tick 10 (xmp leaves the point on tick 10 itself).
      {"held, K02", {2, 0, None, None, None, K, 2}, &sustained, 9, {48, 48, 40, 32, 24, 16}},
      // K01 on the note's row, before the sustain point: the envelope passes through it.
      {"before the sustain point", {0, 0, C4, 1, None, K, 1}, &sustained, 0, {64, 56, 48, 40, 32, 24, 16, 12}},
      // K02: released on the tick the sustain point is reached.
      {"on reaching the sustain point", {0, 0, C4, 1, None, K, 2}, &sustained, 1, {56, 48, 40, 32}},
      // Released on the tick the loop's end (the sustain point) comes round again: the loop
      // stops there, as in EnvLoops.xm (openmpt123 loops once more, two ticks later; xmp as we).
      {"loop end at the sustain point", {3, 0, mxm::NoteKeyOff}, &looped, 10, {32, 40, 48, 36, 24, 12, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Event> events;
    if (c.off.row != 0) events.push_back({0, 0, C4, 1});
    events.push_back(c.off);
    Load(events, {*c.instrument}, 4);
    std::vector<int> values = EnvelopeTicks(c.from + int(c.values.size()));
    std::vector<int> seen(values.begin() + c.from, values.end());
    EXPECT_EQ(seen, c.values) << c.what;
  }
  // The fade-out takes its first step on the key-off's tick too (openmpt123 as well; xmp a tick
  // later): 4,096 of 32,768 a tick from tick 4.
  Instrument fading = OneSample();
  fading.volumeEnvelope = {{1, 64}, {0, 64}};
  fading.volumeSustain = 1;
  fading.fadeOut = 4096;
  Load({{0, 0, C4, 1}, {1, 0, mxm::NoteKeyOff}}, {fading}, 4);
  std::vector<PlayerChannel> t = RunTicks(6);
  EXPECT_EQ(t[3].fadeVolume, 32768);
  EXPECT_EQ(t[4].fadeVolume, 32768 - 4096);
  EXPECT_EQ(t[5].fadeVolume, 32768 - 2 * 4096);
}

// E3x rounds tone portamento's period to the nearest semitone of the sample's own finetuned
// table, with the Amiga table as with the linear one: a C-5 of finetune +64 (half a semitone)
// sliding up by 4 periods a tick sounds only notes of that table and steps up on ticks 13 and
// 27, as openmpt123 plays it (xmp rounds to the table of finetune 0, so its steps fall half a
// semitone off). Where openmpt123 steps a tick or two apart from us, its rule is the same (a
// period below the half-semitone point goes up a note) but its finetuned Amiga periods are
// FastTracker II's documented table (eight a semitone, halves between, truncated by octave),
// up to 2 periods from our powers of two at C-3. That table would change the show's own music,
// so it is not taken here.
TEST(Ft2Rules, GlissandoSnapsToTheFinetunedAmigaTable) {
  const int C5 = C4 + 12;
  Sample tuned = Square();
  tuned.relativePitch = 2 * 64;  // finetune +64: relative note +1 and finetune -64
  for (int glissando : {1, 0}) {
    std::vector<Event> events = {{0, 0, C5, 1, None, Extended(0x3), glissando},
                                 {1, 0, C5 + 3, None, None, fx::TonePorta, 1}};
    for (int row = 2; row < 10; row++) events.push_back({row, 0, None, None, None, fx::TonePorta, 0});
    Load(events, {OneSample(tuned)}, 4, false);
    std::vector<PlayerChannel> t = RunTicks(40);
    std::vector<int> steps;
    for (int i = 0; i < 40; i++) {
      if (!glissando) {
        EXPECT_EQ(t[i].outPeriod, t[i].period) << i;
        continue;
      }
      int note = -1;
      for (int n = 0; n < 4; n++)
        if (t[i].outPeriod == NotePeriod(false, C5 + n, -64)) note = n;  // C5 - 1 + relative note 1
      EXPECT_GE(note, 0) << "tick " << i << ": " << t[i].outPeriod << " is not a note of the table";
      if (i > 0 && t[i].outPeriod != t[i - 1].outPeriod) steps.push_back(i);
    }
    if (glissando) {
      EXPECT_EQ(steps, (std::vector<int>{13, 27}));
    }
  }
}

// Lxx on a row that E6x repeats sets the envelope's position again on every pass: each time
// row 2 starts, the envelope stands at position 4 of its slide from 64 to 0 in 32 ticks, as
// openmpt123 plays it (xmp is one position further on).
TEST(Ft2Rules, EnvelopePositionInAPatternLoopIsSetOnEveryPass) {
  Instrument sliding = OneSample();
  sliding.volumeEnvelope = {{32, 64}, {0, 0}};
  Load({{0, 0, C4, 1}, {1, 0, None, None, None, Extended(0x6), 0},
        {2, 0, None, None, None, fx::EnvelopePosition, 4}, {3, 0, None, None, None, Extended(0x6), 2}},
       {sliding}, 4);
  std::vector<int> values = EnvelopeTicks(40);
  // Rows 0, 1, 2, 3, then 1, 2, 3 twice: row 2 starts on ticks 8, 20 and 32.
  for (int start : {8, 20, 32}) {
    EXPECT_EQ(values[start], 56) << start;
    EXPECT_EQ(values[start + 3], 50) << start;
  }
  EXPECT_EQ(values[7], 50);  // before the first Lxx, 7 ticks from the start
}

// Pitch slides far past either end stop at the module's period bounds (1 and 31,999, with both
// tables), and the note goes on sounding there. openmpt123 plays the linear table to the same
// top (a long 2FF makes its frequency wrap round to high pitches again) and cuts an Amiga note
// slid up to period 1; xmp does not slide at speed FF at all. Neither is what FastTracker II's
// documentation describes, and the test set's period-clamp.xm (linear 1xx, 2xx, E1x and X2x
// against plain notes) passes as we play it, so the bounds stay. (What a linear period that
// large sounds like is the next test's.)
TEST(Ft2Rules, SlidesPastTheTableEndsStopAtThePeriodBounds) {
  for (bool linear : {true, false}) {
    for (int effect : {int(fx::PortaUp), int(fx::PortaDown)}) {
      std::vector<Event> events = {{0, 0, C4, 1, None, effect, 0xFF}};
      for (int row = 1; row < 12; row++) events.push_back({row, 0, None, None, None, effect, 0});
      Load(events, {OneSample()}, 4, linear);
      std::vector<PlayerChannel> t = RunTicks(48);
      const int32_t bound = effect == fx::PortaUp ? 1 : 31999;
      EXPECT_EQ(t[47].period, bound) << linear << " " << effect;
      EXPECT_EQ(t[47].finalPeriod, bound) << linear << " " << effect;
      EXPECT_EQ(t[47].frequency, PeriodFrequency(linear, bound)) << linear << " " << effect;
      EXPECT_GT(t[47].finalVolume, 0) << linear << " " << effect;
      // 1,020 periods a tick on ticks 1 to 3 of each row: from C-4 the linear table's top
      // (period 1 from 4,608) is reached on the fifth slide, tick 6.
      if (linear && effect == fx::PortaUp) {
        EXPECT_EQ(t[5].period, 4608 - 4 * 1020);
        EXPECT_EQ(t[6].period, 1);
      }
    }
  }
}

// A note whose sample's relative note takes it to B-(-1) keeps the note the channel played
// before. On a channel that has played none it has no pitch: the instrument and sample are
// taken, the volume is the sample's, but the frequency stays 0, the card's voice is not started
// and nothing is heard until a note with a pitch comes (xmp plays nothing there either;
// openmpt123 plays a low buzz).
TEST(Ft2Rules, BelowTheLowestNoteAFreshChannelHasNoPitch) {
  Sample low = Square();
  low.relativePitch = -256;  // relative note -1: C-0 becomes B-(-1)
  struct Case {
    std::vector<Event> events;
    int32_t period;  // on row 1 (ticks 4 to 7)
  } cases[] = {
      {{{1, 0, 1, 1}, {2, 0, C4, 1}}, 0},                                   // fresh channel
      {{{0, 0, C4, 1}, {1, 0, 1, 1}, {2, 0, C4, 1}}, NotePeriod(true, C4 - 2, 0)},  // after C-4
      {{{0, 0, 13, 1}, {1, 0, 1, 1}, {2, 0, C4, 1}}, NotePeriod(true, 11, 0)},      // after C-1
  };
  for (const Case& c : cases) {
    Load(c.events, {OneSample(low)}, 4);
    std::vector<PlayerChannel> t = RunTicks(8);
    EXPECT_EQ(CardVoices[0].playing != 0, c.period != 0);
    for (const PlayerChannel& later : RunTicks(4)) t.push_back(later);
    EXPECT_NE(CardVoices[0].playing, 0);
    for (int tick = 4; tick < 8; tick++) {
      EXPECT_EQ(t[tick].period, c.period) << tick;
      EXPECT_EQ(t[tick].frequency, c.period ? PeriodFrequency(true, c.period) : 0.0) << tick;
      EXPECT_EQ(t[tick].instrumentNumber, 1) << tick;
      EXPECT_NE(t[tick].sampleOffset, 0u) << tick;
    }
    EXPECT_GT(t[4].finalVolume, 0);
    // Row 2's C-4 has a pitch again: B-3 of the relative note -1.
    EXPECT_EQ(t[8].period, NotePeriod(true, C4 - 2, 0));
    EXPECT_GT(t[8].frequency, 0.0);
  }
}

// A fade-out runs down to silence: the tick on which it reaches 0 gives a final volume of 0,
// and it stays there, for an instrument without a volume envelope as for one with it (xmp and
// openmpt123 fade to silence too). Key-off with the instrument number keeps the sample's
// volume, so the fade is heard; 8,192 a tick take it from 32,768 to 0 in four ticks.
TEST(Ft2Rules, AFadeOutEndsInSilence) {
  Instrument plain = OneSample();
  plain.fadeOut = 8192;
  Instrument shaped = plain;
  shaped.volumeEnvelope = {{8, 64}, {0, 64}};
  for (const Instrument& ins : {plain, shaped}) {
    Load({{0, 0, C4, 1}, {1, 0, mxm::NoteKeyOff, 1}}, {ins}, 4);
    std::vector<PlayerChannel> t = RunTicks(12);
    const int fades[] = {24576, 16384, 8192, 0, 0, 0};
    for (int k = 0; k < 6; k++) {
      EXPECT_EQ(t[4 + k].fadeVolume, fades[k]) << k;
      if (fades[k]) {
        EXPECT_GT(t[4 + k].finalVolume, 0) << k;
      } else {
        EXPECT_EQ(t[4 + k].finalVolume, 0) << k;
      }
    }
    EXPECT_LT(t[5].finalVolume, t[4].finalVolume);
  }
}

// A linear period's octave wraps at 32: from period 24,576 on the pitch starts again 32 octaves
// higher, so a long 2xx slides the note down to silence and then on into a low note again,
// which holds at the bound 31,999 (the rate of period 7,423, just above C-0). Tick by tick:
// C-1 (6,912) slid down by 1,020 a tick passes 24,576 on its 18th slide. openmpt123 wraps
// too, at other periods; xmp stays silent. The Amiga table has no such wrap.
TEST(Ft2Rules, LinearPeriodsWrapAroundPast32Octaves) {
  struct Case {
    int32_t period;
    double frequency;
  } cases[] = {
      {4608, 8363.0}, {4608 + 24576, 8363.0}, {4608 + 768 + 24576, 8363.0 / 2},
      {24575, PeriodFrequency(true, 24575)}, {31999, PeriodFrequency(true, 7423)},
  };
  for (const Case& c : cases) EXPECT_EQ(PeriodFrequency(true, c.period), c.frequency) << c.period;
  EXPECT_LT(PeriodFrequency(true, 24575), 1e-3);
  EXPECT_GT(PeriodFrequency(true, 24576), 500000.0);
  EXPECT_EQ(PeriodFrequency(false, 4608 + 24576), 8363.0 * 1712.0 / (4608 + 24576));

  std::vector<Event> events = {{0, 0, 13, 1, None, fx::PortaDown, 0xFF}};
  for (int row = 1; row < 10; row++) events.push_back({row, 0, None, None, None, fx::PortaDown, 0});
  Load(events, {OneSample()}, 4);
  std::vector<PlayerChannel> t = RunTicks(40);
  // Slides on ticks 1 to 3 of each row: the 17th is on tick 22, the 18th on tick 23.
  EXPECT_EQ(t[22].period, 6912 + 17 * 1020);
  EXPECT_LT(t[22].frequency, 1e-3);
  EXPECT_EQ(t[23].period, 6912 + 18 * 1020);
  EXPECT_EQ(t[23].frequency, PeriodFrequency(true, 6912 + 18 * 1020 - 24576));
  EXPECT_GT(t[23].frequency, 100000.0);
  EXPECT_EQ(t[39].period, 31999);
  EXPECT_EQ(t[39].frequency, PeriodFrequency(true, 7423));
  EXPECT_GT(t[39].finalVolume, 0);
}

// A note dropped for being out of range after its sample's relative note, beside an instrument
// number, still makes that instrument the one in force: its envelopes start, its fade-out rate
// and auto-vibrato apply, while the sample playing goes on with its pitch and volume. A lone
// number leaves the instrument in force alone (its fade-out, the playing instrument's, stays).
// xmp takes the fade-out rate as we do; openmpt123 keeps the first instrument's.
TEST(Ft2Rules, AnOutOfRangeNoteStillBringsItsInstrumentsEnvelopesAndFadeOut) {
  Instrument slow = OneSample();
  slow.fadeOut = 600;
  slow.volumeEnvelope = {{1, 64}, {0, 64}};
  Sample high = Square();
  high.relativePitch = 30 * 256;  // B-7 becomes F-10: out of range
  Instrument fast = OneSample(high);
  fast.fadeOut = 6000;
  fast.volumeEnvelope = {{1, 32}, {0, 32}};
  fast.vibratoDepth = 8;
  fast.vibratoRate = 16;
  struct Case {
    Event row1;
    int instrument;  // in force after row 1 (its envelope and fade-out)
  } cases[] = {
      {{1, 0, 96, 2}, 2},
      {{1, 0, 96, 2, None, Extended(0xD), 1}, 2},  // the same note delayed by a tick
      {{1, 0, None, 2}, 1},                        // a lone number
  };
  for (const Case& c : cases) {
    Load({{0, 0, C4, 1}, c.row1, {2, 0, mxm::NoteKeyOff}}, {slow, fast}, 4);
    std::vector<PlayerChannel> t = RunTicks(10);
    const PlayerChannel& before = t[3];
    const PlayerChannel& after = t[6];
    const int n = int(c.row1.note);
    EXPECT_EQ(after.instrumentOffset, InstrumentRecord(uint8_t(c.instrument))) << n;
    EXPECT_EQ(after.sampleOffset, before.sampleOffset) << n;
    EXPECT_EQ(after.period, before.period) << n;
    EXPECT_EQ(after.instrumentNumber, 2) << n;
    EXPECT_EQ(after.volumeEnvelope.value8 >> 8, c.instrument == 2 ? 32 : 64) << n;
    EXPECT_EQ(after.fadeOutSpeed, c.instrument == 2 ? 6000 : 600) << n;
    EXPECT_EQ(after.autoVibratoAmp8, c.instrument == 2 ? 8 << 8 : 0) << n;
    // Row 2's key-off fades at that rate.
    EXPECT_EQ(t[9].fadeVolume, 32768 - 2 * after.fadeOutSpeed) << n;
  }
}

}  // namespace

// Beside a note with tone portamento (3xx or the volume column's Mx) an instrument number stands
// for the instrument the channel already has: its defaults and envelopes start over, and the
// next note without a number plays that instrument, not the one named (as xmp plays it;
// openmpt123 switches to the named instrument's sample at once). A lone number beside 3xx is
// remembered as any lone number is (libxm's tone-portamento.xm, channels 0 and 1 from row 0x17).
TEST(Ft2Rules, AnInstrumentNumberBesideTonePortamentoIsTheOneInForce) {
  Instrument first = OneSample(Square(40));
  first.volumeEnvelope = {{4, 64}, {0, 16}};
  Instrument second = OneSample(Square(20));
  const int D4 = C4 + 2, E4 = C4 + 4;
  struct Case {
    Event porta;
    int remembered;  // the instrument number after the row
    bool nextPlaysFirst;
  } cases[] = {
      {{1, 0, D4, 2, None, 0x3, 16}, 1, true},
      {{1, 0, D4, 2, 0xF2}, 1, true},
      {{1, 0, None, 2, None, 0x3, 16}, 2, false},
  };
  for (const Case& c : cases) {
    Load({{0, 0, C4, 1}, c.porta, {2, 0, E4}}, {first, second}, 2);
    std::vector<PlayerChannel> t = RunTicks(6);
    SCOPED_TRACE(c.porta.note);
    EXPECT_EQ(t[3].instrumentNumber, c.remembered);
    EXPECT_EQ(t[3].sampleOffset, t[1].sampleOffset);  // no new sample on the portamento's row
    EXPECT_EQ(t[2].volume, 40);                        // the defaults of the sample playing
    EXPECT_EQ(t[2].volumeEnvelope.tick, 0);            // its envelope starts over on that tick
    EXPECT_EQ(t[1].volumeEnvelope.tick, 1);
    EXPECT_EQ(t[4].sampleOffset == t[1].sampleOffset, c.nextPlaysFirst);
    EXPECT_EQ(t[4].realNote, E4 - 1);
  }
}

// A note delay on a row without a note takes the last note given, even one its sample's relative
// note put out of range: that note is out of range again on the delayed tick, so nothing new
// plays and the note before goes on (openmpt123 also starts nothing; xmp plays the last note in
// range, transposed by the new instrument's sample). A note in range is replayed as before.
TEST(Ft2Rules, ADelayWithoutANoteRepeatsAnOutOfRangeNoteAsOutOfRange) {
  Sample up3 = Square();
  up3.relativePitch = 36 * 256;
  const int C5 = C4 + 12, A7 = C4 + 12 * 3 + 9;
  struct Case {
    int note;      // row 1, beside instrument 2 (relative note +36)
    int realNote;  // after the delay on row 2
    bool firstSample;
  } cases[] = {
      {A7, C4 - 1, true},        // A-7 + 36 is past A#9: dropped, on row 1 and on row 2
      {C5, C5 - 1 + 36, false},  // C-5 + 36 is in range: row 2 plays it again
  };
  for (const Case& c : cases) {
    Load({{0, 0, C4, 1}, {1, 0, c.note, 2}, {2, 0, None, None, None, Extended(0xD), 1}},
         {OneSample(), OneSample(up3)}, 2);
    std::vector<PlayerChannel> t = RunTicks(6);
    SCOPED_TRACE(c.note);
    EXPECT_EQ(t[5].realNote, c.realNote);
    EXPECT_EQ(t[5].sampleOffset == t[0].sampleOffset, c.firstSample);
    EXPECT_EQ(t[5].period, NotePeriod(true, c.realNote, 0));
  }
}
