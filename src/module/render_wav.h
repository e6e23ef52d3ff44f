// Rendering a module to sound without the show: the player and the card on the audio
// renderer's tick timeline, for the mxm tool and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The most stereo frames handed to a render sink at once.
constexpr uint32_t RenderBlockFrames = 65536;

// Takes one block of rendered stereo frames (left, right, ...); false stops the render.
using RenderSink = bool (*)(const int16_t* stereo, uint32_t frames, void* context);

// Loads a copy of a valid image into a player of its own and renders `frames` stereo frames at
// `rate`, starting at the song's first tick (the lead-in before it is left out) of order
// `startOrder`, handing them to `sink` in blocks of RenderBlockFrames (the last one shorter).
// The global player, the card and the renderer are left as they were. False with a reason
// when the image cannot be loaded, or false with an empty reason when the sink stopped.
bool RenderModuleBlocks(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        int startOrder, RenderSink sink, void* context, std::string& error);
// The same, into one buffer.
bool RenderModule(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames, int startOrder,
                  std::vector<int16_t>& stereo, std::string& error);

// A 16-bit stereo PCM WAV file in memory. Its 44-byte header is the show's --wav header, to
// come from the platform's one WAV header writer.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate);
