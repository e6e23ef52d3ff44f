// The effects' program-wide state and its initial values.
#include "effects/effects_state.h"

uint8_t* FrameBuffer = nullptr;
uint8_t* HeightMap = nullptr;
uint8_t* Texture = nullptr;
int8_t* BumpNoise = nullptr;
int8_t* BumpOffsetU = nullptr;
int8_t* BumpOffsetV = nullptr;
uint8_t* LightMap = nullptr;
alignas(64) uint16_t BumpOffsetPairs[65536];
WarpPoint* WarpGrid = nullptr;
uint16_t* RingTable = nullptr;
uint16_t* TunnelTable = nullptr;
uint8_t* FireBuffer = nullptr;
EffectsState Effects;

void ResetEffectsState() {
  Effects = EffectsState{};
  Effects.currentTexture = Texture;
}
