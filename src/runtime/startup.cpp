// The start-up sequence: buffers, precalculation in its fixed order (the random sequence is
// drawn by the height map, the surface tables and the fire warm-up, in that order), the
// display mode, the music, then the timeline.
#include <cfenv>
#include <cstdio>

#include "data/music_module.h"
#include "effects/effects.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"

constexpr uint32_t LongestTimerInterval = 65536;

void Precalculate() {
  BuildPalettes();
  GenerateHeightMap();
  FillTexture();
  BuildSurfaceTables();
  BuildFaceList();
  WarmUpFire();
  BuildLookupTables();
  BuildObjectStore();
}

void PrepareIntro() {
  std::fesetround(FE_TONEAREST);
  AllocateBuffers();
  Precalculate();
}

void StartShow(const char* const* environment) {
  SetVideoMode(VideoModeGraphics);
  uint16_t port = MusicInit(environment);
  MusicLoad(MusicWorkArea, LongestTimerInterval, MusicModule, MusicModuleBytes, port);
  MusicStart(0);
}

void StartIntro(const char* const* environment) {
  PrepareIntro();
  if (Host.options.tablesOutDir) {
    if (!WriteTables(Host.options.tablesOutDir)) {
      std::fprintf(stderr, "plonkworthy: cannot write the tables into %s\n", Host.options.tablesOutDir);
      ExitProgram(2);
    }
    ExitProgram(0);
  }
  StartShow(environment);
  RunTimeline();
}
