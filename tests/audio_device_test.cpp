// The live audio device's clock, on SDL's file-writing driver (it asks for buffers at the pace
// of real playback): it starts at 0, never runs backwards, never runs ahead of the frames
// rendered, and trails them by about what the device holds queued.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/audio_out.h"
#include "platform/platform.h"

namespace {

std::atomic<int64_t> Rendered{0};

void CountingFill(int16_t* frames, uint32_t count) {
  for (uint32_t i = 0; i < 2 * count; i++) frames[i] = 0;
  Rendered.fetch_add(count);
}

TEST(AudioDevice, HeardClockFollowsTheRenderedFramesLessTheQueue) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  uint32_t rate = 0;
  const char* reason = nullptr;
  if (!AudioDeviceOpen(CountingFill, &rate, &reason)) GTEST_SKIP() << "no audio device: " << reason;
  ASSERT_GT(rate, 0u);
  EXPECT_EQ(AudioDeviceHeardTicks(), 0);  // paused: nothing asked for yet
  AudioDeviceBegin();
  int64_t last = 0, readings = 0;
  // Half a second of playback, read as the intro would, a few times a frame.
  for (int i = 0; i < 100; i++, usleep(5000)) {
    int64_t heard = AudioDeviceHeardTicks();
    int64_t renderedTicks = Rendered.load() * TimerHz / rate;
    ASSERT_GE(heard, last) << "the clock ran backwards";
    ASSERT_LE(heard, renderedTicks) << "the clock ran ahead of the sound";
    last = heard;
    readings++;
  }
  int64_t rendered = Rendered.load();
  AudioDeviceClose();
  EXPECT_FALSE(AudioDeviceRunning());
  EXPECT_GT(last, 0);
  // What is heard trails what was rendered by the queue and at most one more buffer; the disk
  // driver keeps one buffer of 512 frames (or what the device chose).
  int64_t behind = rendered - last * rate / TimerHz;
  EXPECT_LT(behind, int64_t(rate) / 10) << "heard " << last << " ticks of " << rendered << " frames";
}

}  // namespace
