// The host's own state: options from the command line, the virtual clock, the emulated
// keyboard port and the outputs of a headless run. Written by the hosts and the command line,
// read by the platform services.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

enum class HostKind : uint8_t { Headless, Window, Web };

constexpr int MaxFrameRanges = 256;
struct FrameRange {
  int64_t first, last;  // presented frame numbers, inclusive
};

struct HostOptions {
  HostKind kind = HostKind::Window;
  int fps = 70;                          // display refresh rate of the virtual clock
  const char* frameLogPath = nullptr;    // "-" for standard output
  const char* framesOutDir = nullptr;
  FrameRange frameRanges[MaxFrameRanges] = {};
  int frameRangeCount = 0;
  const char* tablesOutDir = nullptr;
  const char* wavPath = nullptr;
  const char* modulePath = nullptr;
  const char* recordPath = nullptr;
  int videoWidth = 1440, videoHeight = 1080;
  int64_t stopAfterFrames = 0;           // 0: play the whole show
  bool fullscreen = false;
  int scale = 0;                         // 0: the largest whole multiple that fits
  bool squarePixels = false;
  bool integerScale = false;             // the picture only at whole multiples of 320x240
  bool mute = false;
};

struct HostState {
  HostOptions options;
  int videoMode = VideoModeText;
  int64_t timerTicks = 0;      // t: ticks since MusicStart on the virtual clock
  int64_t presentedFrames = 0; // k of the last presented frame
  bool musicStarted = false;
  uint8_t scanCode = 0;        // the last key event, as the keyboard port shows it
  FILE* frameLog = nullptr;
  bool signOffToStderr = false;
  FILE* textLeftOnTerminal = nullptr;  // PrintText's last line, on a terminal and unfinished
  // Every Allocate request, for the start-up checks.
  uint32_t allocationCount = 0;
  uint64_t allocatedBytes = 0;
  uint32_t allocationSizes[64] = {};
};
extern HostState Host;

// Tests replace the process exit with a handler of their own (which must not return).
using ExitHandler = void (*)(int status);
extern ExitHandler ExitProgramHandler;

// Puts the host back to its state at program start, keeping the options.
void ResetHost();
