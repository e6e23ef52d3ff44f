// The cost of an exact seek against its baseline in the same run: the whole show headless with
// its sound (--wav to /dev/null), every frame drawn and all the sound mixed once. A seek to the
// last scene replays almost all of it, drawing and mixing everything that feeds the show's
// state and presenting, hashing and writing nothing: it should cost no more than the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "data/music_module.h"
#include "music/music.h"
#include "platform/headless_outputs.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "runtime/runtime.h"

namespace {

// The show as start-up leaves it, headless, its sound going to a WAV on /dev/null.
void Prepare() {
  static bool ready = false;
  if (ready) return;
  Host.options.kind = HostKind::Headless;
  Host.options.wavPath = "/dev/null";
  OpenHeadlessOutputs();
  PrepareIntro();
  SetVideoMode(VideoModeGraphics);
  MusicLoad(MusicWorkArea, 65536, MusicModule, MusicModuleBytes, 0x240);
  MusicStart(0);
  SaveShowStart();
  ready = true;
}

void BM_WholeShowWithSound(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    SeekShow(1, 0);  // back to the start: nothing replayed
    int64_t frames = 0;
    while (TimelineFrame()) frames++;
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_WholeShowWithSound)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SeekToLastScene(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    SeekShow(0, 47);
    benchmark::DoNotOptimize(Timeline.scene);
  }
}
BENCHMARK(BM_SeekToLastScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
