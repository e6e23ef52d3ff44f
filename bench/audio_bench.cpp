// Rendering the built-in module at 48 kHz: our player and card against libxmp (linear
// interpolation, the same module exported to XM), each timed over the whole song. The
// realtime_x counter is seconds of sound rendered per second of CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "module/xm_reader.h"
#include "music/audio_render.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

#ifdef PLONK_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

constexpr uint32_t Rate = 48000;
constexpr uint32_t ChunkFrames = 1024;
// One pass of the song: 36 orders of 64 rows, 5 ticks a row at 125 BPM, after tick 0's delay.
constexpr int64_t SongFrames = int64_t(Rate) * (65536 + 36 * 64 * 5 * (TempoTickTicks / 125)) / TimerHz;

const std::vector<uint8_t>& PristineModule() {
  static const std::vector<uint8_t> module(MusicModule, MusicModule + MusicModuleBytes);
  return module;
}

void BM_PlonkworthyRender(benchmark::State& state) {
  Host.options.kind = HostKind::Headless;  // no device: the benchmark drives the renderer
  static std::vector<uint8_t> workArea(MusicWorkAreaBytes);
  std::vector<uint8_t> image;
  std::vector<int16_t> buffer(ChunkFrames * 2);
  for (auto _ : state) {
    state.PauseTiming();
    image = PristineModule();
    MusicLoad(workArea.data(), 65536, image.data(), uint32_t(image.size()), 0x240);
    MusicStart(0);
    AudioRender = AudioRenderState{};
    AudioRender.output = AudioOutputKind::Device;
    AudioRender.rate = Rate;
    PlayerAttachRenderer(true);
    state.ResumeTiming();
    for (int64_t done = 0; done < SongFrames; done += ChunkFrames) RenderAudio(buffer.data(), ChunkFrames);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(double(SongFrames) / Rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlonkworthyRender)->Unit(benchmark::kMillisecond);

#ifdef PLONK_HAVE_LIBXMP
void BM_LibxmpRender(benchmark::State& state) {
  std::vector<uint8_t> xm;
  mxm::ConversionLog log;
  std::string error;
  if (!mxm::ExportXm(PristineModule().data(), PristineModule().size(), true, xm, log, error)) {
    state.SkipWithError(("cannot export the module to XM: " + error).c_str());
    return;
  }
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, xm.data(), long(xm.size())) != 0) {
    state.SkipWithError("libxmp cannot load the exported module");
    xmp_free_context(context);
    return;
  }
  std::vector<int16_t> buffer(ChunkFrames * 2);
  for (auto _ : state) {
    state.PauseTiming();
    xmp_start_player(context, int(Rate), 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    state.ResumeTiming();
    for (int64_t done = 0; done < SongFrames; done += ChunkFrames)
      xmp_play_buffer(context, buffer.data(), int(buffer.size() * sizeof(int16_t)), 0);
    benchmark::DoNotOptimize(buffer.data());
    state.PauseTiming();
    xmp_end_player(context);
    state.ResumeTiming();
  }
  xmp_release_module(context);
  xmp_free_context(context);
  state.counters["realtime_x"] =
      benchmark::Counter(double(SongFrames) / Rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LibxmpRender)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
