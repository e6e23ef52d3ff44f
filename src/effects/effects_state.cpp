// The effects' program-wide state and its initial values.
#include "effects/effects_state.h"

uint8_t* FrameBuffer = nullptr;
uint16_t RandomState = 0;
uint8_t* HeightMap = nullptr;
uint8_t* Texture = nullptr;
int8_t* BumpNoise = nullptr;
int8_t* BumpOffsetU = nullptr;
int8_t* BumpOffsetV = nullptr;
uint8_t* LightMap = nullptr;
alignas(64) uint16_t BumpOffsetPairs[65536];
WarpPoint* WarpGrid = nullptr;
double WarpParam1 = 0.0;
double WarpParam2 = 0.0;
uint8_t ScrollU = 0;
uint8_t ScrollV = 0;
int8_t ScrollSpeedU = 0;
int8_t ScrollSpeedV = 0;
const uint8_t* CurrentTexture = nullptr;
uint16_t* RingTable = nullptr;
uint16_t* TunnelTable = nullptr;
const uint16_t* CurrentLookupTable = nullptr;
uint8_t* FireBuffer = nullptr;

void ResetEffectsState() {
  RandomState = 0;
  WarpParam1 = 0.0;
  WarpParam2 = 0.0;
  ScrollU = ScrollV = 0;
  ScrollSpeedU = ScrollSpeedV = 0;
  CurrentTexture = Texture;
  CurrentLookupTable = nullptr;
}
