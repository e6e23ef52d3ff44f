// Speed of the 3D renderer against the baseline measured in the same run: a plain 64,000-pixel
// gather FrameBuffer[k] = Texture[Index[k]] through a precomputed index table (the tunnel's).
// Targets: DrawObject of object 0 at distance -500 (about twice full size) <= 3x the baseline;
// one RotateStep + MorphStep under 2 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "effects/effects_state.h"
#include "platform/cpu.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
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

// Object 0 turned by the first scene's periods, as a scene shows it.
void PrepareObject(int steps) {
  Render3d.rotationPeriods[0] = 500;
  Render3d.rotationPeriods[1] = 700;
  Render3d.rotationPeriods[2] = 300;
  BuildRotation();
  BuildNormalRotation();
  LoadObject(0);
  for (int step = 0; step < steps; step++) RotateStep();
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

// DrawObject at distance -500 for a few orientations (the argument: time steps turned).
void BM_DrawObjectNear(benchmark::State& state) {
  Prepare();
  PrepareObject(int(state.range(0)));
  Render3d.projection.distance = -500;
  Render3d.objectVisible = 1;
  for (auto _ : state) {
    DrawObject();
    benchmark::ClobberMemory();
  }
  int covered = 0;
  for (int k = 0; k < ScreenBytes; k++) covered += DepthBuffer[k] != 0x7FFF;
  state.counters["covered"] = covered;
}
BENCHMARK(BM_DrawObjectNear)->Arg(0)->Arg(60)->Arg(110)->Arg(170);

// The same two, alternating inside one loop, each timed on its own; the ratio of their fastest
// runs is steady even when other work on the machine slows single runs down.
// The second argument 0 takes the portable paths, 1 the AVX2 paths without AVX-512, 2 the
// default ones (the widest the processor has).
void BM_DrawObjectNearVersusBaseline(benchmark::State& state) {
  Prepare();
  PrepareObject(int(state.range(0)));
  Render3d.projection.distance = -500;
  Render3d.objectVisible = 1;
  const bool defaultPaths = CpuAvx2, defaultWide = CpuAvx512;
  if (state.range(1) == 0) CpuAvx2 = false;
  if (state.range(1) == 1) CpuAvx512 = false;
  using Clock = std::chrono::steady_clock;
  double fastestBaseline = 1e30, fastestDraw = 1e30;
  const uint16_t* index = Index;
  const uint8_t* texture = Texture;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    uint8_t* frame = FrameBuffer;
    for (int k = 0; k < ScreenBytes; k++) frame[k] = texture[index[k]];
    benchmark::ClobberMemory();
    Clock::time_point t1 = Clock::now();
    DrawObject();
    benchmark::ClobberMemory();
    Clock::time_point t2 = Clock::now();
    fastestBaseline = std::min(fastestBaseline, std::chrono::duration<double, std::micro>(t1 - t0).count());
    fastestDraw = std::min(fastestDraw, std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  CpuAvx2 = defaultPaths;
  CpuAvx512 = defaultWide;
  state.counters["baseline_us"] = fastestBaseline;
  state.counters["draw_us"] = fastestDraw;
  state.counters["ratio"] = fastestDraw / fastestBaseline;
  const char* labels[] = {"portable", "AVX2", "default paths"};
  state.SetLabel(labels[state.range(1)]);
}
BENCHMARK(BM_DrawObjectNearVersusBaseline)->ArgsProduct({{0, 60, 110, 170}, {0, 1, 2}});

void BM_RotateAndMorphStep(benchmark::State& state) {
  Prepare();
  PrepareObject(0);
  for (auto _ : state) {
    // Keep a morph running so that MorphStep does its additions every time.
    if (Render3d.morphStepsLeft == 0) StartMorph(WorkingObject, ObjectStore[1]);
    RotateStep();
    MorphStep();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateAndMorphStep);

}  // namespace
