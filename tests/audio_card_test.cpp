// The card's mixer: loop kinds and their ends, 16-bit values, interpolation, panning, gain ramps
// that keep starts, stops and cut-offs free of clicks, and output that does not depend on how
// the frames are split into calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "music/card.h"
#include "music/card_state.h"
#include "music/mxm_format.h"

namespace {

constexpr uint32_t Rate = 48000;
constexpr uint8_t Loop = mxm::ModeLooped;
constexpr uint8_t PingPong = mxm::ModeLooped | mxm::ModePingPong;
constexpr uint8_t Sixteen = mxm::ModeSixteenBit;

std::vector<int16_t> Mix(uint32_t frames) {
  std::vector<int16_t> out(frames * 2);
  CardMix(out.data(), frames, Rate);
  return out;
}

// Sample value i of a test sample: distinct, signed, and as a 16-bit number.
int32_t TestValue(int i, bool sixteen) { return sixteen ? (i - 5) * 3001 : (i - 5) * 11 * 256; }

void WriteTestSample(uint32_t start, int values, bool sixteen) {
  for (int i = 0; i < values; i++) {
    int32_t v = TestValue(i, sixteen);
    if (sixteen) {
      CardMemory[start + 2 * i] = uint8_t(v);
      CardMemory[start + 2 * i + 1] = uint8_t(v >> 8);
    } else {
      CardMemory[start + i] = uint8_t(v >> 8);
    }
  }
}

// Skips the start ramp, so that every frame shows one sample value at the voice's gain.
void SettleGains(int voice) {
  CardVoice& v = CardVoices[voice];
  v.gainLeft16 = v.rampToLeft16 = v.targetLeft16;
  v.gainRight16 = v.rampToRight16 = v.targetRight16;
  v.rampFrames = 0;
}

int16_t Scaled(int32_t value, int32_t gain16) { return int16_t((int64_t(value) * gain16 + 32768) >> 16); }

TEST(CardMixer, LoopKindsVisitValuesInOrder) {
  // Ten values 0..9, loop over values 4..9; one value per output frame. -1: silence.
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t offset;
    std::vector<int> expected;
  } cases[] = {
      {"no loop", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1}},
      {"no loop from offset", 0, 7, {7, 8, 9, -1, -1}},
      {"forward", Loop, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9, 4, 5}},
      {"ping-pong turns on each end value twice", PingPong, 0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 4, 5, 6, 7, 8, 9, 9, 8}},
      {"ping-pong from inside the loop", PingPong, 8, {8, 9, 9, 8, 7, 6, 5, 4, 4, 5}},
      {"16-bit forward", Sixteen | Loop, 2, {2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6}},
      {"16-bit ping-pong", Sixteen | PingPong, 6, {6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 4, 5, 6}},
      {"offset past the end", Loop, 10, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool sixteen = (c.mode & Sixteen) != 0;
    uint32_t start = 1000, bytes = sixteen ? 2 : 1;
    CardReset();
    WriteTestSample(start, 10, sixteen);
    CardStartVoice(3, start, start + 4 * bytes, start + 9 * bytes, c.mode, c.offset);
    CardSetFrequency(3, Rate);
    CardSetVolume(3, 65535, 0);  // full left
    SettleGains(3);
    std::vector<int16_t> out = Mix(uint32_t(c.expected.size()));
    int32_t gain = CardVoices[3].gainLeft16;
    for (size_t k = 0; k < c.expected.size(); k++) {
      int16_t want = c.expected[k] < 0 ? 0 : Scaled(TestValue(c.expected[k], sixteen), gain);
      EXPECT_EQ(out[2 * k], want) << "frame " << k;
      EXPECT_EQ(out[2 * k + 1], 0) << "frame " << k;
    }
    EXPECT_EQ(CardVoiceActive(3), c.expected.back() >= 0);
  }
}

TEST(CardMixer, InterpolatesBetweenValuesAndTowardsSilenceAtTheEnd) {
  CardReset();
  CardMemory[0] = 0;
  CardMemory[1] = 64;  // 16,384 as a 16-bit value
  CardStartVoice(0, 0, 0, 1, 0, 0);
  CardSetFrequency(0, Rate / 4.0);  // a quarter value per frame
  CardSetVolume(0, 65535, 0);
  SettleGains(0);
  int32_t gain = CardVoices[0].gainLeft16;
  std::vector<int16_t> out = Mix(10);
  const int32_t expected[] = {0, 4096, 8192, 12288, 16384, 12288, 8192, 4096, 0, 0};
  for (int k = 0; k < 10; k++) EXPECT_EQ(out[2 * k], Scaled(expected[k], gain)) << "frame " << k;
  EXPECT_FALSE(CardVoiceActive(0));
}

TEST(CardMixer, PanningFollowsTheSquareRootLaw) {
  struct Case {
    uint8_t pan;
    double left, right;  // share of the full-volume gain
  } cases[] = {{0, 1.0, 0.0}, {64, std::sqrt(0.75), 0.5}, {128, std::sqrt(0.5), std::sqrt(0.5)},
               {255, 1.0 / 16, std::sqrt(255.0 / 256)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pan));
    CardReset();
    CardMemory[0] = 100;
    CardStartVoice(0, 0, 0, 0, Loop, 0);  // a loop of one value: a constant level
    CardSetFrequency(0, 8363);
    CardSetVolume(0, 65535, c.pan);
    SettleGains(0);
    std::vector<int16_t> out = Mix(4);
    double full = 100 * 256 * CardVoiceGain;
    EXPECT_NEAR(out[6], full * c.left, 1.0);
    EXPECT_NEAR(out[7], full * c.right, 1.0);
  }
}

// The largest change between neighbouring frames of either channel.
int LargestJump(const std::vector<int16_t>& out) {
  int largest = 0;
  for (size_t i = 2; i < out.size(); i++) largest = std::max(largest, std::abs(out[i] - out[i - 2]));
  return largest;
}

TEST(CardMixer, GainRampsKeepStartsStopsAndCutsFreeOfClicks) {
  // Two constant levels of opposite sign at full volume: without ramps every event below
  // would jump by a whole level (8,128) or twice that in one frame.
  const int level = 127 * 256 / 4;
  const int ramp = int(CardRampFrames(Rate));
  const int bound = 2 * level / ramp + 4;
  struct Case {
    const char* name;
    void (*event)();
  } cases[] = {
      {"stop", [] { CardStopVoice(0); }},
      {"cut by a new note", [] { CardStartVoice(0, 1, 1, 1, Loop, 0); }},
      {"volume change", [] { CardSetVolume(0, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardReset();
    CardMemory[0] = 127;
    CardMemory[1] = 0x80;  // -128
    CardStartVoice(0, 0, 0, 0, Loop, 0);
    CardSetFrequency(0, 8363);
    CardSetVolume(0, 65535, 0);
    std::vector<int16_t> out = Mix(200);
    EXPECT_EQ(out[2 * 199], level);
    c.event();
    std::vector<int16_t> after = Mix(200);
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_LE(LargestJump(out), bound);
    EXPECT_FALSE(CardVoices[CardVoiceCount].playing) << "the ramp-out slot ends once silent";
  }
}

TEST(CardMixer, OutputDoesNotDependOnHowFramesAreSplit) {
  auto Setup = [] {
    CardReset();
    for (int i = 0; i < 4000; i++) CardMemory[i] = uint8_t(i * 37 ^ i >> 3);
    CardStartVoice(0, 0, 100, 999, PingPong, 0);
    CardSetFrequency(0, 31234.5);
    CardSetVolume(0, 50000, 40);
    CardStartVoice(1, 1000, 1500, 3999, Sixteen | Loop, 7);
    CardSetFrequency(1, 97000.25);
    CardSetVolume(1, 65535, 200);
    CardStartVoice(2, 2000, 0, 2999, 0, 0);
    CardSetFrequency(2, 1234);
    CardSetVolume(2, 30000, 128);
  };
  Setup();
  std::vector<int16_t> whole = Mix(5000);
  Setup();
  std::vector<int16_t> pieces;
  const uint32_t sizes[] = {1, 2, 63, 64, 65, 511, 512, 513, 7, 1000};
  uint32_t done = 0;
  for (int i = 0; done < 5000; i++) {
    uint32_t n = std::min(sizes[i % 10], 5000 - done);
    std::vector<int16_t> part = Mix(n);
    pieces.insert(pieces.end(), part.begin(), part.end());
    done += n;
  }
  EXPECT_EQ(whole, pieces);
}

// One voice at a steady gain, frame by frame with no stretches or vector steps: what the mixer's
// fast paths must add up to.
struct ReferenceVoice {
  uint32_t start, loop, last;
  uint8_t mode;
  uint64_t position, step;
  int32_t left, right;
  bool playing = true;

  int32_t Value(uint64_t i) const {
    if (mode & Sixteen) return int16_t(uint16_t(CardMemory[start + 2 * i] | CardMemory[start + 2 * i + 1] << 8));
    return int8_t(CardMemory[start + i]);
  }
  void Add(int32_t& sumLeft, int32_t& sumRight) {
    if (!playing) return;
    uint64_t u = position >> 32, loopValues = last - loop + 1;
    bool looped = mode & Loop, pingPong = (mode & PingPong) == PingPong;
    int32_t s0, s1;
    if (u < last) {
      s0 = Value(u), s1 = Value(u + 1);
    } else if (u == last) {
      s0 = Value(last);
      s1 = !looped ? 0 : pingPong ? s0 : Value(loop);
    } else if (u == last + loopValues) {
      s0 = s1 = Value(loop);
    } else {
      s0 = Value(2 * last + 1 - u), s1 = Value(2 * last - u);
    }
    int32_t sample = mode & Sixteen ? s0 + (((s1 - s0) * int32_t((position >> 17) & 0x7FFF)) >> 15)
                                    : s0 * 256 + (s1 - s0) * int32_t(uint32_t(position) >> 25) * 2;
    sumLeft += (sample * left) >> 8;
    sumRight += (sample * right) >> 8;
    position += step;
    uint64_t period = pingPong ? 2 * loopValues : loopValues;
    if (!looped && (position >> 32) > last) playing = false;
    if (looped && (position >> 32) >= loop + period)
      position = (uint64_t(loop) << 32) + (position - (uint64_t(loop) << 32)) % (period << 32);
  }
};

TEST(CardMixer, FastPathsMatchAFrameByFrameReference) {
  CardReset();
  for (uint32_t i = 0; i < 20000; i++) CardMemory[i] = uint8_t((i * 2654435761u) >> 13);
  struct Setup {
    uint32_t start, loopStart, end;
    uint8_t mode;
    double frequency;
    uint8_t pan;
  } setups[] = {
      {0, 200, 2999, Loop, 22050, 128},         {3000, 3000, 3999, PingPong, 8363, 128},
      {4000, 4100, 5999, Loop, 44100.5, 30},   {6000, 0, 6999, 0, 16000, 200},
      {7000, 7002, 7009, PingPong, 96000, 255}, {8000, 8400, 9999, Sixteen | PingPong, 30000, 128},
      {10000, 10000, 13999, Sixteen | Loop, 11025, 77}, {14000, 14000, 14000, Loop, 5000, 0},
  };
  std::vector<ReferenceVoice> reference;
  for (int v = 0; v < 8; v++) {
    const Setup& s = setups[v];
    CardStartVoice(v, s.start, s.loopStart, s.end, s.mode, 0);
    CardSetFrequency(v, s.frequency);
    CardSetVolume(v, uint16_t(40000 + 3000 * v), s.pan);
    SettleGains(v);
    Mix(0);
    const CardVoice& c = CardVoices[v];
    reference.push_back({s.start, c.loopValue, c.lastValue, c.mode, 0, 0, c.gainLeft16, c.gainRight16});
  }
  std::vector<int16_t> mixed;
  const uint32_t pieces[] = {1, 3, 4, 5, 31, 512, 700, 9};
  for (int i = 0; mixed.size() < 2 * 20000; i++) {
    std::vector<int16_t> part = Mix(pieces[i % 8]);
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  for (int v = 0; v < 8; v++) reference[size_t(v)].step = CardVoices[v].stepX32;
  for (size_t k = 0; k < mixed.size() / 2; k++) {
    int32_t left = 0, right = 0;
    for (ReferenceVoice& r : reference) r.Add(left, right);
    auto out = [](int32_t sum) { return int16_t(std::clamp((sum + 128) >> 8, -32768, 32767)); };
    ASSERT_EQ(mixed[2 * k], out(left)) << "frame " << k;
    ASSERT_EQ(mixed[2 * k + 1], out(right)) << "frame " << k;
  }
}

TEST(CardMixer, RefusesSamplesOutsideTheCardsMemory) {
  CardReset();
  CardStartVoice(0, CardMemoryBytes - 1, 0, CardMemoryBytes - 1, Sixteen, 0);
  EXPECT_FALSE(CardVoiceActive(0));
  CardStartVoice(1, 10, 0, 9, 0, 0);
  EXPECT_FALSE(CardVoiceActive(1));
  CardStartVoice(2, 10, 5, 20, Loop, 0);  // loop starting before the sample: played unlooped
  EXPECT_TRUE(CardVoiceActive(2));
  EXPECT_FALSE(CardVoices[2].mode & Loop);
}

}  // namespace

// The FastTracker ramp policy, set by CardTickEnds after a tick: 5 ms (240 frames at 48 kHz)
// for a start (and for the sound it cuts, in the ramp-out slot) and for a key-off's cut, the
// tick's length for any other change; the short policy leaves every change to the mixer.
TEST(CardRampPolicy, FastTrackerRampsAreFiveMillisecondsOrTheWholeTick) {
  constexpr uint32_t TickFrames = 960;   // 20 ms: a tick at 125 BPM
  constexpr uint32_t Quick = Rate / 200;  // 5 ms
  struct Case {
    const char* name;
    CardRampPolicy policy;
    void (*event)();
    uint32_t keyOffVoices;
    uint32_t voiceFrames;  // the voice's ramp after the tick
    uint32_t slotFrames;   // its ramp-out slot's
  } cases[] = {
      {"a new note", CardRampPolicy::FastTracker, [] { CardStartVoice(0, 0, 0, 1, Loop, 0); }, 0, Quick, Quick},
      {"a volume change", CardRampPolicy::FastTracker, [] { CardSetVolume(0, 20000, 128); }, 0, TickFrames, 0},
      {"a panning change", CardRampPolicy::FastTracker, [] { CardSetVolume(0, 65535, 30); }, 0, TickFrames, 0},
      {"a key-off's cut", CardRampPolicy::FastTracker, [] { CardSetVolume(0, 0, 128); }, 1, Quick, 0},
      {"a cut without key-off", CardRampPolicy::FastTracker, [] { CardSetVolume(0, 0, 128); }, 0, TickFrames, 0},
      {"a key-off on another voice", CardRampPolicy::FastTracker, [] { CardSetVolume(0, 0, 128); }, 2, TickFrames, 0},
      {"no change", CardRampPolicy::FastTracker, [] {}, 0, 0, 0},
      {"short ramps: a volume change", CardRampPolicy::Short, [] { CardSetVolume(0, 20000, 128); }, 0, 0, 0},
      {"short ramps: a new note", CardRampPolicy::Short, [] { CardStartVoice(0, 0, 0, 1, Loop, 0); }, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardReset();
    CardSetRampPolicy(c.policy);
    CardMemory[0] = 100;
    CardMemory[1] = 100;
    CardStartVoice(0, 0, 0, 1, Loop, 0);
    CardSetFrequency(0, 8363);
    CardSetVolume(0, 65535, 128);
    Mix(2000);  // the start's ramp is over; the position has moved off value 0
    CardTickBegins();
    c.event();
    CardTickEnds(TickFrames, Rate, c.keyOffVoices);
    const CardVoice& v = CardVoices[0];
    const CardVoice& slot = CardVoices[CardVoiceCount];
    EXPECT_EQ(v.rampFrames, c.voiceFrames);
    EXPECT_EQ(slot.playing ? slot.rampFrames : 0, c.slotFrames);
    if (c.voiceFrames == 0) continue;
    EXPECT_EQ(v.rampLeft16, (v.targetLeft16 - v.gainLeft16) / int32_t(c.voiceFrames));
    Mix(c.voiceFrames - 1);
    EXPECT_NE(v.gainLeft16, v.targetLeft16) << "still on its way a frame before the end";
    Mix(1);
    EXPECT_EQ(v.gainLeft16, v.targetLeft16) << "lands on the targets at the ramp's end";
    EXPECT_EQ(v.gainRight16, v.targetRight16);
  }
  CardSetRampPolicy(CardRampPolicy::Short);
}
