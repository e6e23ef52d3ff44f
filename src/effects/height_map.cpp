#include "effects/effects.h"
#include "effects/effects_state.h"
void GenerateHeightMap() {}
void SubdivideRow(uint8_t, uint8_t) {}
void SubdivideColumn(uint8_t, uint8_t) {}
void SubdivideSquare(uint8_t, uint8_t, uint8_t, uint8_t) {}
void FillTexture() {}
