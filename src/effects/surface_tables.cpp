// The surface tables of the 3D object: BumpNoise from the random sequence, the two bump
// offset tables as its differences, and the LightMap (a round highlight over a faint height map).
#include <cmath>
#include <cstring>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "platform/numbers.h"

constexpr int MapCells = TextureSize * TextureSize;
constexpr int BumpOffsetCells = MapCells - TextureSize;  // the last row is never computed

void BuildSurfaceTables() {
  for (int k = 0; k < MapCells; k++) BumpNoise[k] = int8_t(int8_t(NextRandom() & 0xFF) >> 4);

  // The noise is read backwards while the tables are written forwards. Entry 0 would read one
  // past the end of the noise; it reads entry 0 instead (i wraps to 0).
  for (int j = 0; j < BumpOffsetCells; j++) {
    int i = MapCells - j;
    int8_t here = BumpNoise[i & (MapCells - 1)];
    BumpOffsetV[j] = int8_t(here - BumpNoise[i - TextureSize]);
    BumpOffsetU[j] = int8_t(here - BumpNoise[i - 1]);
  }
  std::memset(BumpOffsetU + BumpOffsetCells, 0, TextureSize);
  std::memset(BumpOffsetV + BumpOffsetCells, 0, TextureSize);
  for (int k = 0; k < MapCells; k++)
    BumpOffsetPairs[k] = uint16_t(uint8_t(BumpOffsetU[k]) | uint8_t(BumpOffsetV[k]) << 8);

  std::memcpy(LightMap, HeightMap, MapCells);
  for (int k = 0; k < MapCells; k++) {
    int y = (k >> 8) - 128;
    int x = (k & 0xFF) - 128;
    int spot = RoundToInt32(96.0 / std::sqrt(double(x * x + y * y + 1)));
    LightMap[k] = uint8_t((HeightMap[k] >> 4) + spot + 128);
  }
}
