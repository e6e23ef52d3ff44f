// Plays the whole show on the virtual clock and writes, for every scene, the first frame it
// shows (video memory and colour table as the next refresh displays them) as DIR/scene-NN.png.
// Prints one line per scene: its first frame, the position it ended at, frames and draw time.
// Also writes DIR/sheet-K.png, eight scenes a sheet (two across, four down), to look at them
// together. Usage: scene_stills DIR [--fps N]
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/music_module.h"
#include "music/music.h"
#include "platform/output_file.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

namespace {
constexpr int ScenesPerSheet = 8, SheetColumns = 2, Gap = 4;
constexpr int SheetWidth = SheetColumns * (ScreenWidth + Gap) + Gap;
constexpr int SheetHeight = (ScenesPerSheet / SheetColumns) * (ScreenHeight + Gap) + Gap;
uint8_t Sheet[SheetHeight][SheetWidth * 3];

void PlaceOnSheet(int scene) {
  int cell = scene % ScenesPerSheet;
  int left = Gap + (cell % SheetColumns) * (ScreenWidth + Gap);
  int top = Gap + (cell / SheetColumns) * (ScreenHeight + Gap);
  for (int y = 0; y < ScreenHeight; y++) {
    for (int x = 0; x < ScreenWidth; x++) {
      const uint8_t* level = &ColourTable.levels[VgaMemory[y * ScreenWidth + x] * 3];
      for (int c = 0; c < 3; c++) Sheet[top + y][(left + x) * 3 + c] = ExpandColourLevel(level[c]);
    }
  }
}

bool WriteSheet(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, SheetWidth, SheetHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < SheetHeight; y++) png_write_row(png, Sheet[y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::memset(Sheet, 0x40, sizeof Sheet);
  return std::fclose(file) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && !std::strcmp(argv[2], "--fps"))) {
    std::fputs("usage: scene_stills DIR [--fps N]\n", stderr);
    return 2;
  }
  std::string dir = argv[1];
  if (!PrepareOutputDirectory(dir.c_str())) {
    std::fprintf(stderr, "scene_stills: cannot create or write %s\n", dir.c_str());
    return 2;
  }
  Host.options.kind = HostKind::Headless;
  if (argc == 4) Host.options.fps = std::atoi(argv[3]);
  if (Host.options.fps < 1 || Host.options.fps > 1000) {
    std::fputs("scene_stills: --fps needs 1..1000\n", stderr);
    return 2;
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point begin = Clock::now();
  AllocateBuffers();
  Precalculate();
  double precalculation = std::chrono::duration<double>(Clock::now() - begin).count();
  SetVideoMode(VideoModeGraphics);
  const char* const noEnvironment[] = {nullptr};
  MusicLoad(MusicWorkArea, 65536, MusicModule, MusicModuleBytes, MusicInit(noEnvironment));
  MusicStart(0);

  std::memset(Sheet, 0x40, sizeof Sheet);
  std::printf("precalculation %.1f ms\n", precalculation * 1e3);
  std::printf("scene  first frame  ended at  frames  draw us/frame\n");
  double total = 0;
  int64_t allFrames = 0;
  bool more = true;
  while (more) {
    int scene = Timeline.scene;
    int64_t frames = 0;
    int64_t firstFrame = 0;
    double seconds = 0;
    while (more && Timeline.scene == scene) {
      Clock::time_point start = Clock::now();
      more = TimelineFrame();
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      if (frames++ == 0) {
        firstFrame = Host.presentedFrames + 1;  // the refresh that shows it
        char path[4096];
        std::snprintf(path, sizeof path, "%s/scene-%02d.png", dir.c_str(), scene + 1);
        if (!WritePalettedPng(path, VgaMemory, ScreenWidth, ScreenHeight, ColourTable.levels)) {
          std::fprintf(stderr, "scene_stills: cannot write %s\n", path);
          return 1;
        }
        PlaceOnSheet(scene);
      }
    }
    if (scene % ScenesPerSheet == ScenesPerSheet - 1 || !more) {
      std::string sheet = dir + "/sheet-" + std::to_string(scene / ScenesPerSheet + 1) + ".png";
      if (!WriteSheet(sheet)) {
        std::fprintf(stderr, "scene_stills: cannot write %s\n", sheet.c_str());
        return 1;
      }
    }
    total += seconds;
    allFrames += frames;
    uint16_t position = MusicGetPosition();
    std::printf("%5d  %11lld  %2d, %2d    %6lld  %8.1f\n", scene + 1, static_cast<long long>(firstFrame),
                position >> 8, position & 0xFF, static_cast<long long>(frames), seconds * 1e6 / double(frames));
  }
  std::printf("all    %lld frames, %.3f s (%.1f us/frame) after %.1f ms of precalculation\n",
              static_cast<long long>(allFrames), total, total * 1e6 / double(allFrames), precalculation * 1e3);
  return 0;
}
