// Placeholder until the font is drawn.
#include "data/font.h"

const uint8_t Font[256 * 16] = {};
