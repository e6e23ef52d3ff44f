// The audio renderer's timeline: every player tick runs exactly before the output frame at or
// after its timer time, however the frames are asked for, at any rate and with no drift over a
// long show; the headless sound track stops exactly at the clock.
#include <gtest/gtest.h>

#include <vector>

#include "data/music_module.h"
#include "music/audio_render.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

constexpr int64_t FirstTickAt = 65536;
constexpr int64_t TickTicks = TempoTickTicks / 125;  // the built-in module keeps 125 BPM

// Ticks whose frame lies before frame `rendered`: those the renderer must have run.
int64_t TicksBefore(int64_t rendered, uint32_t rate) {
  int64_t count = 0;
  while (AudioFrameAt(FirstTickAt + count * TickTicks, rate) < rendered) count++;
  return count;
}

// The built-in module started with the renderer running its ticks at `rate`.
void StartRendering(uint32_t rate) {
  ResetIntroState();
  static const std::vector<uint8_t> pristine(MusicModule, MusicModule + MusicModuleBytes);
  static std::vector<uint8_t> loaded;
  loaded = pristine;  // MusicLoad decodes in place and the player keeps reading the image
  ASSERT_EQ(MusicLoad(MusicWorkArea, 65536, loaded.data(), uint32_t(loaded.size()), 0x240), 1);
  MusicStart(0);
  AudioRender = AudioRenderState{};
  AudioRender.output = AudioOutputKind::Device;
  AudioRender.rate = rate;
  PlayerAttachRenderer(true);
}

TEST(AudioRender, TicksRunAtTheFrameOfTheirTimerTime) {
  struct Case {
    uint32_t rate;
    std::vector<uint32_t> pieces;  // frames asked for per call, repeated
  } cases[] = {
      {48000, {1}},
      {48000, {512}},
      {44100, {1, 7, 300, 1024, 3}},
      {96000, {4096}},
      {8000, {13}},
      {22050, {2, 1000}},
  };
  std::vector<int16_t> buffer(2 * 4096);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    StartRendering(c.rate);
    int64_t rendered = 0;
    for (int call = 0; rendered < int64_t(c.rate) * 3; call++) {
      uint32_t n = c.pieces[size_t(call) % c.pieces.size()];
      RenderAudio(buffer.data(), n);
      rendered += n;
      ASSERT_EQ(AudioRender.renderedFrames, rendered);
      ASSERT_EQ(Player->tickCount, TicksBefore(rendered, c.rate)) << "after " << rendered << " frames";
    }
  }
}

TEST(AudioRender, NoDriftOverTwentyMinutes) {
  const uint32_t rate = 44100;
  StartRendering(rate);
  std::vector<int16_t> buffer(2 * 4096);
  const int64_t span = int64_t(rate) * 1200;
  while (AudioRender.renderedFrames < span) {
    int64_t left = span - AudioRender.renderedFrames;
    RenderAudio(buffer.data(), uint32_t(left < 4093 ? left : 4093));
  }
  // The tick at time T runs before frame ceil(T * rate / TimerHz): count them by formula.
  int64_t expected = (span * TimerHz / rate - FirstTickAt) / TickTicks + 1;
  while (AudioFrameAt(FirstTickAt + (expected - 1) * TickTicks, rate) >= span) expected--;
  while (AudioFrameAt(FirstTickAt + expected * TickTicks, rate) < span) expected++;
  EXPECT_EQ(Player->tickCount, expected);
}

TEST(AudioRender, SoundTrackStopsExactlyAtTheClock) {
  StartRendering(AudioFileRate);
  AudioRender.output = AudioOutputKind::Track;
  struct Case {
    int64_t t;
  } cases[] = {{0}, {1}, {24}, {25}, {65535}, {65536}, {65537}, {FirstTickAt + 5 * TickTicks}, {TimerHz}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    RenderAudioUntil(c.t);
    // Frame n sounds at n * TimerHz / rate: every frame before t is out, none at or after it.
    int64_t frames = AudioRender.renderedFrames;
    if (frames > 0) {
      EXPECT_LT((frames - 1) * TimerHz, c.t * int64_t(AudioFileRate));
    }
    EXPECT_GE(frames * TimerHz, c.t * int64_t(AudioFileRate));
    // Every tick due by t has run, and none after it.
    EXPECT_GT(Player->nextTickTime, c.t);
    if (Player->tickCount > 0) {
      EXPECT_LE(Player->nextTickTime - TickTicks, c.t);
    }
  }
}

}  // namespace
