// Speed of the 2D effects against the baseline measured in the same run: a plain 64,000-pixel
// gather FrameBuffer[k] = Texture[Index[k]] through a precomputed index table (the tunnel's).
// Targets: RenderLookup <= 1.3x the baseline, a warp frame (fill + RenderWarp) <= 3x,
// SeedFire + SpreadFire <= 2x; the effects' whole precalculation under 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "platform/cpu.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace {

uint16_t Index[ScreenBytes];

void Prepare() {
  static bool ready = false;
  if (ready) return;
  AllocateBuffers();
  Precalculate();
  for (int k = 0; k < ScreenBytes; k++) Index[k] = TunnelTable[k];
  ready = true;
}

void BM_BaselineGather(benchmark::State& state) {
  Prepare();
  const uint16_t* index = Index;
  const uint8_t* texture = Texture;
  for (auto _ : state) {
    uint8_t* frame = FrameBuffer;
    for (int k = 0; k < ScreenBytes; k++) frame[k] = texture[index[k]];
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineGather);

void BM_RenderLookup(benchmark::State& state) {
  Prepare();
  Effects.currentTexture = Texture;
  Effects.currentLookupTable = TunnelTable;
  for (auto _ : state) {
    Effects.scrollU = uint8_t(Effects.scrollU + 1);
    Effects.scrollV = uint8_t(Effects.scrollV + 3);
    RenderLookup();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderLookup);

void BM_RenderLookupMirrored(benchmark::State& state) {
  Prepare();
  Effects.currentTexture = FireBuffer;
  Effects.currentLookupTable = TunnelTable;
  for (auto _ : state) {
    Effects.scrollU = uint8_t(Effects.scrollU + 3);
    RenderLookupMirrored();
    benchmark::ClobberMemory();
  }
  Effects.currentTexture = Texture;
}
BENCHMARK(BM_RenderLookupMirrored);

// One warp frame as a scene draws it: the parameter from the step count, the fill, RenderWarp.
template <void (*Fill)()>
void BM_WarpFrame(benchmark::State& state) {
  Prepare();
  Effects.currentTexture = Texture;
  int32_t step = 300;
  for (auto _ : state) {
    Effects.warpParam1 = std::sin(double(step) / 256.0);
    Effects.warpParam2 = std::sin(double(step) / 160.0);
    step++;
    Fill();
    RenderWarp();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WarpFrame<WarpPolar>)->Name("BM_WarpFrame/Polar");
BENCHMARK(BM_WarpFrame<WarpWaves>)->Name("BM_WarpFrame/Waves");
BENCHMARK(BM_WarpFrame<WarpElliptic>)->Name("BM_WarpFrame/Elliptic");
BENCHMARK(BM_WarpFrame<WarpDiagonal>)->Name("BM_WarpFrame/Diagonal");

void BM_RenderWarpOnly(benchmark::State& state) {
  Prepare();
  Effects.currentTexture = Texture;
  Effects.warpParam1 = 0.5;
  WarpElliptic();
  for (auto _ : state) {
    RenderWarp();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderWarpOnly);

void BM_ExpandWarpGridOnly(benchmark::State& state) {
  Prepare();
  Effects.warpParam1 = 0.5;
  WarpElliptic();
  for (auto _ : state) {
    ExpandWarpGrid();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ExpandWarpGridOnly);

template <void (*Fill)()>
void BM_WarpFillOnly(benchmark::State& state) {
  Prepare();
  int32_t step = 300;
  for (auto _ : state) {
    Effects.warpParam1 = std::sin(double(step) / 256.0);
    Effects.warpParam2 = std::sin(double(step) / 160.0);
    step++;
    Fill();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WarpFillOnly<WarpPolar>)->Name("BM_WarpFillOnly/Polar");
BENCHMARK(BM_WarpFillOnly<WarpWaves>)->Name("BM_WarpFillOnly/Waves");
BENCHMARK(BM_WarpFillOnly<WarpElliptic>)->Name("BM_WarpFillOnly/Elliptic");
BENCHMARK(BM_WarpFillOnly<WarpDiagonal>)->Name("BM_WarpFillOnly/Diagonal");

void BM_SeedAndSpreadFire(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    SeedFire();
    SpreadFire();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SeedAndSpreadFire);

void BM_DrawTwoLines(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    DrawText("Grimwater is afraid", 20, 30, FrameBuffer);
    DrawText("to present", 80, 70, FrameBuffer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTwoLines);

// Each effect and the baseline alternating inside one loop, each timed on its own; the ratio of
// their fastest runs is steady even when other work on the machine slows single runs down.
// Argument: the effect; the second argument 0 takes the portable paths, 1 the default ones.
void BM_EffectVersusBaseline(benchmark::State& state) {
  Prepare();
  static const char* const names[] = {"RenderLookup", "RenderLookupMirrored", "warp frame Polar",
                                      "warp frame Waves", "warp frame Elliptic", "warp frame Diagonal",
                                      "SeedFire+SpreadFire"};
  const bool defaultPaths = CpuAvx2;
  if (state.range(1) == 0) CpuAvx2 = false;
  Effects.currentLookupTable = TunnelTable;
  using Clock = std::chrono::steady_clock;
  double fastestBaseline = 1e30, fastestEffect = 1e30;
  int32_t step = 300;
  const uint16_t* index = Index;
  const uint8_t* texture = Texture;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    uint8_t* frame = FrameBuffer;
    for (int k = 0; k < ScreenBytes; k++) frame[k] = texture[index[k]];
    benchmark::ClobberMemory();
    Clock::time_point t1 = Clock::now();
    Effects.warpParam1 = std::sin(double(step) / 256.0);
    Effects.warpParam2 = std::sin(double(step) / 160.0);
    step++;
    Effects.scrollU = uint8_t(Effects.scrollU + 1);
    Effects.scrollV = uint8_t(Effects.scrollV + 3);
    switch (state.range(0)) {
      case 0: Effects.currentTexture = Texture; RenderLookup(); break;
      case 1: Effects.currentTexture = FireBuffer; RenderLookupMirrored(); break;
      case 2: Effects.currentTexture = Texture; WarpPolar(); RenderWarp(); break;
      case 3: Effects.currentTexture = Texture; WarpWaves(); RenderWarp(); break;
      case 4: Effects.currentTexture = Texture; WarpElliptic(); RenderWarp(); break;
      case 5: Effects.currentTexture = Texture; WarpDiagonal(); RenderWarp(); break;
      case 6: SeedFire(); SpreadFire(); break;
    }
    benchmark::ClobberMemory();
    Clock::time_point t2 = Clock::now();
    fastestBaseline = std::min(fastestBaseline, std::chrono::duration<double, std::micro>(t1 - t0).count());
    fastestEffect = std::min(fastestEffect, std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  CpuAvx2 = defaultPaths;
  Effects.currentTexture = Texture;
  state.counters["baseline_us"] = fastestBaseline;
  state.counters["effect_us"] = fastestEffect;
  state.counters["ratio"] = fastestEffect / fastestBaseline;
  state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) == 0 ? ", portable" : ", default paths"));
}
BENCHMARK(BM_EffectVersusBaseline)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

// The start-up work of the effects, from the height map to the lookup tables.
void BM_EffectsPrecalculation(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Effects.randomState = 0;
    GenerateHeightMap();
    FillTexture();
    BuildSurfaceTables();
    WarmUpFire();
    BuildLookupTables();
    benchmark::ClobberMemory();
  }
  state.SetLabel("target < 20 ms");
}
BENCHMARK(BM_EffectsPrecalculation)->Unit(benchmark::kMillisecond);

void BM_PrecalcStep(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Effects.randomState = 0;
    switch (state.range(0)) {
      case 0: GenerateHeightMap(); break;
      case 1: BuildSurfaceTables(); break;
      case 2: WarmUpFire(); break;
      case 3: BuildLookupTables(); break;
    }
    benchmark::ClobberMemory();
  }
  static const char* const names[] = {"GenerateHeightMap", "BuildSurfaceTables", "WarmUpFire",
                                      "BuildLookupTables"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_PrecalcStep)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
