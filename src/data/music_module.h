// The built-in music module, an MXM image (decoded in place by MusicLoad).
#pragma once
#include <cstdint>

extern uint8_t MusicModule[];
extern const uint32_t MusicModuleBytes;
