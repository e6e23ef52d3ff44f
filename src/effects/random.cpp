#include "effects/effects.h"
#include "effects/effects_state.h"
uint16_t NextRandom() { return RandomState; }
