// Placeholder until the module builder writes the built-in module.
#include "data/music_module.h"

uint8_t MusicModule[] = {'M', 'X', 'M', 0};
const uint32_t MusicModuleBytes = sizeof MusicModule;
