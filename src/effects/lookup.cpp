// The per-pixel lookup effects: the RingTable and TunnelTable built once at start-up, and the
// two renderers that sample CurrentTexture through CurrentLookupTable with the scroll offsets.
#include <cmath>
#include <numbers>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "platform/numbers.h"
#include "platform/platform.h"

constexpr double Pi = std::numbers::pi;

// Low byte of the rounded value: out of range or undefined values (the tunnel's centre) give 0.
static uint8_t ToByte(double value) { return uint8_t(RoundToInt16(value)); }

// Entries: low byte u (angle, texture column), high byte v (radius, texture row).
static uint16_t Entry(uint8_t u, uint8_t v) { return uint16_t(u | (v << 8)); }

void BuildLookupTables() {
  int k = 0;
  for (int y = -ScreenHeight / 2; y < ScreenHeight / 2; y++) {
    for (int x = -ScreenWidth / 2; x < ScreenWidth / 2; x++, k++) {
      double r = std::sqrt(double(x * x + y * y));
      uint8_t u = ToByte(128.0 * std::atan2(double(x), double(y)) / Pi);
      RingTable[k] = Entry(u, ToByte(128.0 * std::sin(r / 32.0)));
      TunnelTable[k] = Entry(u, ToByte(128.0 * std::sin((2000.0 / r) / 32.0)));
    }
  }
}

void RenderLookup() {
  // Adding the scroll offsets bytewise to an entry gives row * 256 + column directly.
  const uint16_t* table = CurrentLookupTable;
  const uint8_t* texture = CurrentTexture;
  const unsigned scrollU = ScrollU, scrollV8 = unsigned(ScrollV) << 8;
  for (int k = 0; k < ScreenBytes; k++) {
    unsigned entry = table[k];
    unsigned index = ((entry + scrollU) & 0x00FF) | ((entry + scrollV8) & 0xFF00);
    FrameBuffer[k] = texture[index];
  }
}

void RenderLookupMirrored() {
  const uint16_t* table = CurrentLookupTable;
  const uint8_t* texture = CurrentTexture;
  // On purpose the other way round from RenderLookup: ScrollV turns, ScrollU flows.
  const unsigned scrollColumn = ScrollV, scrollRow = ScrollU;
  for (int k = 0; k < ScreenBytes; k++) {
    unsigned entry = table[k];
    unsigned column = (entry + scrollColumn) & 0xFF;
    unsigned row = ((entry >> 8) + scrollRow) & 0xFF;
    if (row >= 128) row = 256 - row;  // folds 128..255 onto 128..1: only rows 0..128 are read
    FrameBuffer[k] = uint8_t(texture[row * TextureSize + column] >> 1);
  }
}
