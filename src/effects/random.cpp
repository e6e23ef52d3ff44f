// The intro's one pseudo-random sequence: a 16-bit state, rotated, scrambled and offset per draw.
// The height map, the surface tables and the fire draw from it in that order.
#include "effects/effects.h"
#include "effects/effects_state.h"

uint16_t NextRandom() {
  uint16_t rotated = uint16_t((Effects.randomState >> 7) | (Effects.randomState << 9));
  Effects.randomState = uint16_t((rotated ^ 0x7413) + 0x2847);
  return Effects.randomState;
}
