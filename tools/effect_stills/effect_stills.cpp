// Renders one still of each 2D effect (the maps, the four warps, the two lookup tables, the
// fire and a line of lettering) as paletted PNG files into a directory, for checking by eye.
// Usage: effect_stills DIR
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/texts.h"
#include "effects/effects.h"
#include "effects/effects_state.h"
#include "palette/palette.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace {

std::string OutputDir;
bool AllWritten = true;

// The 6-bit colour-table levels of a palette, as the PNG writer wants them.
void Levels(const Palette* palette, uint8_t* levels) {
  for (int i = 0; i < PaletteComponents; i++) levels[i] = uint8_t(palette->components[i] >> 8);
}

void Write(const char* name, const uint8_t* pixels, int width, int height, const uint8_t* levels) {
  std::string path = OutputDir + "/" + name + ".png";
  if (!WritePalettedPng(path.c_str(), pixels, width, height, levels)) {
    std::fprintf(stderr, "effect_stills: cannot write %s\n", path.c_str());
    AllWritten = false;
  }
}

void WriteFrame(const char* name, const Palette* palette) {
  uint8_t levels[PaletteComponents];
  Levels(palette, levels);
  Write(name, FrameBuffer, ScreenWidth, ScreenHeight, levels);
}

// A plain grey ramp over 0..255 for the raw maps.
void WriteMap(const char* name, const uint8_t* map, int width, int height, int shift, int bias) {
  static uint8_t scaled[TextureSize * TextureSize];
  for (int i = 0; i < width * height; i++) scaled[i] = uint8_t((map[i] + bias) << shift);
  uint8_t levels[PaletteComponents];
  for (int i = 0; i < 256; i++) levels[3 * i] = levels[3 * i + 1] = levels[3 * i + 2] = uint8_t(i >> 2);
  Write(name, scaled, width, height, levels);
}

void WarpStill(const char* name, void (*fill)(), double p, double q, const Palette* palette) {
  Effects.warpParam1 = p;
  Effects.warpParam2 = q;
  fill();
  RenderWarp();
  WriteFrame(name, palette);
}

void LookupStill(const char* name, const uint16_t* table, void (*render)(), const Palette* palette) {
  Effects.currentLookupTable = table;
  render();
  WriteFrame(name, palette);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: effect_stills DIR\n", stderr);
    return 2;
  }
  OutputDir = argv[1];
  struct stat info;
  if (stat(argv[1], &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "effect_stills: %s is not a directory\n", argv[1]);
    return 2;
  }

  AllocateBuffers();
  Precalculate();

  WriteMap("height_map", HeightMap, TextureSize, TextureSize, 0, 0);
  WriteMap("texture", Texture, TextureSize, TextureSize, 1, 0);
  WriteMap("light_map", LightMap, TextureSize, TextureSize, 0, 0);
  WriteMap("bump_noise", reinterpret_cast<const uint8_t*>(BumpNoise), TextureSize, TextureSize, 4, 8);
  WriteMap("fire_buffer", FireBuffer, FireColumns, FireRows, 0, 0);

  // Parameters as the scenes have them a few seconds in: wave A at StepClock.stepCount 300.
  const double waveA = std::sin(300.0 / 256.0), waveC = std::sin(300.0 / 160.0);
  Effects.currentTexture = Texture;
  Effects.scrollU = 0;
  Effects.scrollV = 0;
  WarpStill("warp_polar_still", WarpPolar, 0.0, 0.0, BluePalette);
  WarpStill("warp_polar", WarpPolar, waveA, 0.0, BluePalette);
  WarpStill("warp_waves", WarpWaves, waveA, waveC, GreyPalette);
  WarpStill("warp_elliptic", WarpElliptic, waveA, 0.0, FirePalette);
  WarpStill("warp_diagonal", WarpDiagonal, waveA, 0.0, BluePalette);

  LookupStill("lookup_tunnel", TunnelTable, RenderLookup, FirePalette);
  LookupStill("lookup_ring", RingTable, RenderLookup, BluePalette);
  Effects.currentTexture = FireBuffer;
  LookupStill("fire_tunnel", TunnelTable, RenderLookupMirrored, FirePalette);
  Effects.currentTexture = Texture;

  // The lettering as the intro shows it, over its warp, then the whole printable set on black
  // with colour 1 turned white and the glyphs set apart so that each can be read.
  Effects.warpParam1 = waveA;
  WarpElliptic();
  RenderWarp();
  DrawText(IntroTexts[TextGrimwaterIsAfraid], 20, 30, FrameBuffer);
  DrawText(IntroTexts[TextToPresent], 80, 70, FrameBuffer);
  DrawText(IntroTexts[TextPlonkworthy], 75, 120, FrameBuffer);
  WriteFrame("text_over_warp", FirePalette);

  std::memset(FrameBuffer, 0, ScreenBytes);
  for (int code = 33; code < 127; code++) {
    const char glyph[2] = {char(code), 0};
    int cell = code - 33;
    DrawText(glyph, 4 + cell % 17 * 18, 4 + cell / 17 * 32, FrameBuffer);  // apart, to read each
  }
  uint8_t levels[PaletteComponents] = {};
  levels[3] = levels[4] = levels[5] = 63;
  Write("font", FrameBuffer, ScreenWidth, ScreenHeight, levels);

  return AllWritten ? 0 : 1;
}
