// What a headless run writes per presented frame: the frame log line and selected PNG frames.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

uint64_t FrameHash() {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t byte : VgaMemory) hash = (hash ^ byte) * 0x100000001b3ull;
  for (uint8_t level : ColourTable.levels) hash = (hash ^ level) * 0x100000001b3ull;
  return hash;
}

static bool FrameSelected(int64_t frame) {
  if (Host.options.frameRangeCount == 0) return true;
  for (int i = 0; i < Host.options.frameRangeCount; i++) {
    const FrameRange& range = Host.options.frameRanges[i];
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

static void FailOutput(const char* what, const char* path) {
  std::fprintf(stderr, "plonkworthy: cannot write %s %s\n", what, path);
  std::exit(2);
}

void WriteFrameOutputs(int64_t frame) {
  if (Host.frameLog) {
    if (std::fprintf(Host.frameLog, "frame %" PRId64 " %016" PRIx64 "\n", frame, FrameHash()) < 0)
      FailOutput("the frame log", Host.options.frameLogPath);
  }
  if (Host.options.framesOutDir && FrameSelected(frame)) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/frame-%06" PRId64 ".png", Host.options.framesOutDir, frame);
    if (!WritePalettedPng(path, VgaMemory, ScreenWidth, ScreenHeight, ColourTable.levels))
      FailOutput("the frame", path);
  }
}

void WriteFinalFrameLog() {
  if (!Host.frameLog) return;
  if (std::fprintf(Host.frameLog, "final %016" PRIx64 "\n", FrameHash()) < 0 ||
      std::fflush(Host.frameLog) != 0)
    FailOutput("the frame log", Host.options.frameLogPath);
}
