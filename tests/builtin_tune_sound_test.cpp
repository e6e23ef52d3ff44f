// The built-in tune's sound over the whole show: it never reaches full scale (the mix keeps
// its headroom however loud the score is set), carries no offset, and its last chord has died
// away to silence where the show stops, at order 35 row 32.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "data/music_module.h"
#include "music/audio_render.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

constexpr int64_t FirstTickAt = 65536;
constexpr int64_t TickTicks = 2983615 / 125;  // 125 BPM throughout
constexpr int64_t StopTick = (35 * 64 + 32) * 5;  // order 35 row 32 at speed 5

TEST(BuiltinTuneSound, NeverClipsCarriesNoOffsetAndEndsInSilence) {
  ResetIntroState();
  std::vector<uint8_t> image(MusicModule, MusicModule + MusicModuleBytes);
  ASSERT_EQ(MusicLoad(MusicWorkArea, 65536, image.data(), uint32_t(image.size()), 0x240), 1);
  MusicStart(0);
  AudioRender = AudioRenderState{};
  AudioRender.output = AudioOutputKind::Device;
  AudioRender.rate = AudioFileRate;
  PlayerAttachRenderer(true);

  const int64_t stopFrame = AudioFrameAt(FirstTickAt + StopTick * TickTicks, AudioFileRate);
  const int64_t tailFrames = AudioFileRate / 50;  // the last 20 ms before the stop
  std::vector<int16_t> buffer(2 * 4800);
  int peak = 0, tailPeak = 0;
  int64_t sum[2] = {0, 0};
  int64_t frame = 0;
  while (frame < stopFrame) {
    uint32_t n = uint32_t(stopFrame - frame < 4800 ? stopFrame - frame : 4800);
    RenderAudio(buffer.data(), n);
    for (uint32_t i = 0; i < n; i++, frame++) {
      for (int side = 0; side < 2; side++) {
        int v = buffer[2 * i + side];
        sum[side] += v;
        if (std::abs(v) > peak) peak = std::abs(v);
        if (frame >= stopFrame - tailFrames && std::abs(v) > tailPeak) tailPeak = std::abs(v);
      }
    }
  }
  EXPECT_LT(peak, 32767) << "the mix reaches full scale";
  EXPECT_GT(peak, 8000) << "the tune is barely audible";
  for (int side = 0; side < 2; side++) {
    double mean = double(sum[side]) / double(stopFrame);
    EXPECT_LT(std::abs(mean), 0.005 * 32768) << "an offset on side " << side;
  }
  EXPECT_LE(tailPeak, 2) << "the last chord still sounds where the show stops";
}

}  // namespace
