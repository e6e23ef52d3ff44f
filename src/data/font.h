// The 8x16 bitmap font: 256 glyphs of 16 rows, most significant bit leftmost.
#pragma once
#include <cstdint>

extern const uint8_t Font[256 * 16];
