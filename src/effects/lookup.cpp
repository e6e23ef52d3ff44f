// The per-pixel lookup effects: the RingTable and TunnelTable built once at start-up, and the
// two renderers that sample CurrentTexture through CurrentLookupTable with the scroll offsets.
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "effects/lanes.h"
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

constexpr int Lanes = 8;  // entries per step

void RenderLookup() {
  const uint16_t* table = CurrentLookupTable;
  const uint8_t* texture = CurrentTexture;
  uint8_t* frame = FrameBuffer;
  // Added byte by byte to the entries, the scroll offsets give row * 256 + column directly.
  const ByteLanes offsets = std::bit_cast<ByteLanes>(WordLanes{} + uint16_t(ScrollU | ScrollV << 8));
  for (int k = 0; k < ScreenBytes; k += Lanes) {
    ByteLanes entries;
    std::memcpy(&entries, table + k, sizeof entries);
    const WordLanes index = std::bit_cast<WordLanes>(entries + offsets);
    for (int i = 0; i < Lanes; i++) frame[k + i] = texture[index[i]];
  }
}

void RenderLookupMirrored() {
  const uint16_t* table = CurrentLookupTable;
  const uint8_t* texture = CurrentTexture;
  uint8_t* frame = FrameBuffer;
  // On purpose the other way round from RenderLookup: ScrollV turns, ScrollU flows.
  const uint16_t scrollColumn = ScrollV, scrollRow = ScrollU;
  for (int k = 0; k < ScreenBytes; k += Lanes) {
    WordLanes entries;
    std::memcpy(&entries, table + k, sizeof entries);
    const WordLanes column = (entries + scrollColumn) & 0xFF;
    const WordLanes row = ((entries >> 8) + scrollRow) & 0xFF;
    // Rows 128..255 fold onto 128..1, min(row, 256 - row), so only rows 0..128 are read. The
    // words are compared as signed, which 0..255 fit, since SSE2 has only signed compares.
    const WordLanes mirror = (TextureSize - row) & 0xFF;
    const WordLanes folded =
        std::bit_cast<SignedWordLanes>(mirror) < std::bit_cast<SignedWordLanes>(row) ? mirror : row;
    const WordLanes index = (folded << 8) | column;
    for (int i = 0; i < Lanes; i++) frame[k + i] = uint8_t(texture[index[i]] >> 1);
  }
}
