// Helpers shared by the in-process tests: the intro's buffers, allocated once per test
// program, state put back to program start, and an exit that returns control to the test.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/music_module.h"
#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/cpu.h"
#include "platform/platform_state.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

struct ProgramExited {
  int status;
};

[[noreturn]] inline void ThrowProgramExited(int status) { throw ProgramExited{status}; }

// Buffers allocated (once) and every subsystem back at its program-start values; the host is
// headless at 70 Hz with the exit turned into a ProgramExited exception.
inline void ResetIntroState() {
  static bool allocated = false;
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  ResetHost();
  if (!allocated) {
    AllocateBuffers();
    BuildPalettes();
    allocated = true;
  }
  ResetRuntimeState();
  ResetPaletteState();
  ResetEffectsState();
  ResetRender3dState();
  ExitProgramHandler = ThrowProgramExited;
}

// The show as start-up leaves it before its first frame, headless: the tables built once per test
// program, graphics mode, the built-in tune loaded (on a card at `port`; 0: none) and started.
// The first call keeps the show's start as start-up does; later ones put the buffers and records
// the show changes back from it, as a seek does.
inline void StartShowInProcess(uint16_t port) {
  static bool started = false;
  ResetIntroState();
  if (!started) Precalculate();
  SetVideoMode(VideoModeGraphics);
  MusicLoad(MusicWorkArea, 65536, MusicModule, MusicModuleBytes, port);
  MusicStart(0);
  if (!started) SaveShowStart();
  else RestoreShowStart();
  started = true;
}

// Runs a shell command and returns its standard output; the exit status goes to *status.
inline std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// Runs `body` on the portable paths of the per-pixel loops, and again on their AVX2 paths and
// their AVX-512 paths where the processor has them; `body` gets the name of the paths taken.
template <typename Body>
void ForEachCpuPath(Body body) {
  const bool available = CpuAvx2;
  CpuAvx2 = false;
  body("portable");
  const bool wide = CpuAvx512;
  if (available) {
    CpuAvx2 = true;
    CpuAvx512 = false;
    body("AVX2");
    if (wide) {
      CpuAvx512 = true;
      body("AVX-512");
    }
  }
  CpuAvx2 = available;
  CpuAvx512 = wide;
}
