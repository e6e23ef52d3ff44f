// The silent stand-in module the player runs when MusicLoad refuses an image, so the intro
// keeps the built-in module's timing: speed 5 at 125 BPM, 36 orders of 64 empty rows.
#pragma once
#include <cstdint>

extern const uint8_t* const FallbackModule;
extern const uint32_t FallbackModuleBytes;
