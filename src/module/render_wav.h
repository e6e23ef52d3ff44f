// Rendering a module to sound without the show: the player and the card on the audio
// renderer's tick timeline, for the mxm tool and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Loads a copy of a valid image into a player of its own and renders `frames` stereo frames at
// `rate`, starting at the song's first tick (the lead-in before it is left out) of order
// `startOrder`. The global player, the card and the renderer are left as they were.
bool RenderModule(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames, int startOrder,
                  std::vector<int16_t>& stereo, std::string& error);

// A 16-bit stereo PCM WAV file in memory.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate);
