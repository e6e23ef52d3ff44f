#include "effects/effects.h"
#include "effects/effects_state.h"
void WarpPolar() {}
void WarpWaves() {}
void WarpElliptic() {}
void WarpDiagonal() {}
void ExpandWarpGrid() {}
void RenderWarp() {}
