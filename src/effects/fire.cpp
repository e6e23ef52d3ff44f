// The fire: a row of fresh random heat near the bottom of the FireBuffer, carried upwards by a
// four-cell average in place; warmed up at start-up so the scene opens on grown flames.
#include <cstring>

#include "effects/effects.h"
#include "effects/effects_state.h"

constexpr int FireSeedRow = 129;
constexpr int FireSpreadCells = 134 * FireColumns;  // rows 0..133 are recomputed
constexpr int FireWarmUpPasses = 256;

void SeedFire() {
  uint8_t* seed = FireBuffer + FireSeedRow * FireColumns;
  for (int c = 0; c < FireColumns; c++) seed[c] = uint8_t(((NextRandom() & 0xFF) >> 1) + 128);
}

void SpreadFire() {
  // Every source lies at or after the cell written, so the pass works in place. The offsets
  // run straight through the buffer: at column 255 the right-hand sources are column 0 of the
  // next rows, on purpose.
  uint8_t* fire = FireBuffer;
  for (int i = 0; i < FireSpreadCells; i++)
    fire[i] = uint8_t((fire[i] + fire[i + 1] + fire[i + FireColumns] + fire[i + FireColumns + 1]) >> 2);
}

void WarmUpFire() {
  std::memset(FireBuffer, 0, FireColumns * FireRows);
  for (int pass = 0; pass < FireWarmUpPasses; pass++) {
    SeedFire();
    SpreadFire();
  }
}
