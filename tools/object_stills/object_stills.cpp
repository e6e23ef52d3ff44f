// Renders each of the five 3D objects over black, turned by a few numbers of time steps, as
// paletted PNG sheets (one per object, the steps side by side) into a directory, plus the
// benchmark's view of object 0 at distance -500, for checking the rasteriser by eye. Each
// comes twice: in the intro's grey and stretched so that the dark surface shows.
// Usage: object_stills DIR
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "palette/palette.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "effects/effects_state.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"

namespace {

constexpr int SheetColumns = 3;
constexpr int SheetRows = 2;
constexpr int Stills = SheetColumns * SheetRows;
constexpr int StillSteps[Stills] = {0, 25, 60, 110, 170, 240};
constexpr int SheetWidth = SheetColumns * ScreenWidth;
constexpr int SheetHeight = SheetRows * ScreenHeight;

uint8_t Sheet[SheetWidth * SheetHeight];
uint8_t DepthSheet[SheetWidth * SheetHeight];
uint8_t Zoom[4 * ScreenWidth * 4 * ScreenHeight / 4];

// The depth buffer as grey levels 1..255, nearer brighter, 0 where nothing was drawn: a crack
// between two near faces shows as a dark speck where the far side shows through.
void DepthImage(uint8_t* image, int stride) {
  for (int y = 0; y < ScreenHeight; y++) {
    for (int x = 0; x < ScreenWidth; x++) {
      int depth8 = DepthBuffer[y * ScreenWidth + x];
      image[y * stride + x] = depth8 == 0x7FFF ? uint8_t(0) : uint8_t(128 - depth8 / 256);
    }
  }
}

void Levels(const Palette* palette, uint8_t* levels) {
  for (int i = 0; i < PaletteComponents; i++) levels[i] = uint8_t(palette->components[i] >> 8);
}

// Object `object` loaded unturned, turned `steps` time steps, drawn over black.
void DrawStill(int object, int steps, int16_t distance) {
  Render3d.rotationPeriods[0] = 500;
  Render3d.rotationPeriods[1] = 700;
  Render3d.rotationPeriods[2] = 300;
  BuildRotation();
  BuildNormalRotation();
  LoadObject(object);
  for (int step = 0; step < steps; step++) RotateStep();
  Render3d.projection.distance = distance;
  Render3d.objectVisible = 1;
  std::memset(FrameBuffer, 0, ScreenBytes);
  DrawObject();
}

// The intro's FirePalette (its entries 128..255 are the grey ramp the light map lands on), or
// a stretched grey that spreads the light map's 129..239 over the full range, so that the dark
// parts of the surface can be told from the black background.
bool Write(const std::string& path, const uint8_t* pixels, int width, int height, bool stretched) {
  uint8_t levels[PaletteComponents] = {};
  if (stretched) {
    for (int i = 129; i < 256; i++)
      levels[3 * i] = levels[3 * i + 1] = levels[3 * i + 2] = uint8_t(i >= 239 ? 63 : 8 + (i - 129) / 2);
  } else {
    Levels(FirePalette, levels);
  }
  if (WritePalettedPng(path.c_str(), pixels, width, height, levels)) return true;
  std::fprintf(stderr, "object_stills: cannot write %s\n", path.c_str());
  return false;
}

bool WriteGrey(const std::string& path, const uint8_t* pixels, int width, int height) {
  uint8_t levels[PaletteComponents];
  for (int i = 0; i < 256; i++) levels[3 * i] = levels[3 * i + 1] = levels[3 * i + 2] = uint8_t(i >> 2);
  if (WritePalettedPng(path.c_str(), pixels, width, height, levels)) return true;
  std::fprintf(stderr, "object_stills: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: object_stills DIR\n", stderr);
    return 2;
  }
  struct stat info;
  if (stat(argv[1], &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "object_stills: %s is not a directory\n", argv[1]);
    return 2;
  }
  const std::string directory = argv[1];

  AllocateBuffers();
  Precalculate();

  bool ok = true;
  for (int object = 0; object < StoredObjects; object++) {
    for (int still = 0; still < Stills; still++) {
      DrawStill(object, StillSteps[still], 0);
      int left = still % SheetColumns * ScreenWidth, top = still / SheetColumns * ScreenHeight;
      for (int y = 0; y < ScreenHeight; y++)
        std::memcpy(Sheet + (top + y) * SheetWidth + left, FrameBuffer + y * ScreenWidth, ScreenWidth);
      DepthImage(DepthSheet + top * SheetWidth + left, SheetWidth);
    }
    std::string name = directory + "/object" + std::to_string(object);
    ok = Write(name + ".png", Sheet, SheetWidth, SheetHeight, false) && ok;
    ok = Write(name + "_stretched.png", Sheet, SheetWidth, SheetHeight, true) && ok;
    ok = WriteGrey(name + "_depth.png", DepthSheet, SheetWidth, SheetHeight) && ok;
  }
  DrawStill(0, 60, -500);
  ok = Write(directory + "/object0_near.png", FrameBuffer, ScreenWidth, ScreenHeight, false) && ok;
  ok = Write(directory + "/object0_near_stretched.png", FrameBuffer, ScreenWidth, ScreenHeight, true) && ok;
  // The middle of the near view, four times enlarged, to see single pixels.
  constexpr int ZoomWidth = 2 * ScreenWidth, ZoomHeight = 2 * ScreenHeight;
  for (int y = 0; y < ZoomHeight; y++)
    for (int x = 0; x < ZoomWidth; x++)
      Zoom[y * ZoomWidth + x] = FrameBuffer[(ScreenHeight / 4 + y / 4) * ScreenWidth + ScreenWidth / 4 + x / 4];
  ok = Write(directory + "/object0_near_zoom.png", Zoom, ZoomWidth, ZoomHeight, true) && ok;
  return ok ? 0 : 1;
}
