#include "effects/effects.h"
#include "effects/effects_state.h"
void BuildSurfaceTables() {}
