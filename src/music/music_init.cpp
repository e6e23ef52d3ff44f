// MusicInit: finds the card's base port in the ULTRASND variable of an environment block.
#include <cstring>

#include "music/music.h"

uint16_t MusicInit(const char* const* environment) {
  if (!environment) return 0;
  for (const char* const* entry = environment; *entry; entry++) {
    const char* text = *entry;
    if (std::strncmp(text, "ULTRASND=", 9) != 0) continue;
    const char* value = text + 9;
    // "2x0," gives the port 0x2x0 for a decimal digit x; anything else names no card.
    if (value[0] == '2' && value[1] >= '0' && value[1] <= '9' && value[2] == '0' &&
        value[3] == ',')
      return uint16_t(0x200 | (value[1] - '0') << 4);
    return 0;
  }
  return 0;
}
