#include "effects/effects.h"
void DrawText(const char*, int, int, uint8_t*) {}
