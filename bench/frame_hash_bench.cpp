// Speed of the frame log's hash: frames of 64,000 video bytes and 768 colour-table levels, hashed
// one after the other by HashBytes (the baseline) and as independent chains by HashFrames, the two
// alternating in one loop and each timed on its own (the ratio of their fastest runs is steady on
// a busy machine). The first argument is the number of frames per call; the second 0 takes the
// portable chains, 1 the default ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/cpu.h"
#include "platform/frame_hash.h"

namespace {

constexpr size_t FrameBytes = 64000 + 768;
constexpr int MostFrames = 16;
uint8_t Frames[MostFrames][FrameBytes];

void FillFrames() {
  uint32_t seed = 12345;
  for (auto& frame : Frames)
    for (uint8_t& byte : frame) {
      seed = seed * 1664525u + 1013904223u;
      byte = uint8_t(seed >> 24);
    }
}

void BM_HashFramesVersusSerial(benchmark::State& state) {
  FillFrames();
  const int count = int(state.range(0));
  const bool defaultPaths = CpuAvx2;
  if (state.range(1) == 0) CpuAvx2 = false;
  const uint8_t* buffers[MostFrames];
  for (int k = 0; k < MostFrames; k++) buffers[k] = Frames[k];
  uint64_t serial[MostFrames], chained[MostFrames];
  using Clock = std::chrono::steady_clock;
  double fastestSerial = 1e30, fastestChained = 1e30;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int k = 0; k < count; k++) serial[k] = HashBytes(buffers[k], FrameBytes, FnvOffsetBasis);
    benchmark::DoNotOptimize(serial);
    Clock::time_point t1 = Clock::now();
    std::fill(chained, chained + count, FnvOffsetBasis);
    HashFrames(buffers, count, FrameBytes, chained);
    benchmark::DoNotOptimize(chained);
    Clock::time_point t2 = Clock::now();
    fastestSerial = std::min(fastestSerial, std::chrono::duration<double, std::micro>(t1 - t0).count());
    fastestChained = std::min(fastestChained, std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  CpuAvx2 = defaultPaths;
  if (!std::equal(serial, serial + count, chained)) state.SkipWithError("the chained hashes differ");
  state.counters["serial_us_per_frame"] = fastestSerial / count;
  state.counters["chained_us_per_frame"] = fastestChained / count;
  state.counters["speedup"] = fastestSerial / fastestChained;
  state.SetLabel(state.range(1) == 0 ? "portable" : "default paths");
}
BENCHMARK(BM_HashFramesVersusSerial)->ArgsProduct({{1, 4, 8, 16}, {0, 1}});

}  // namespace
