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
// Leaves the global player unloaded. False with a reason when the image cannot be loaded, or
// false with an empty reason when the sink stopped the render.
bool RenderModuleBlocks(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        int startOrder, RenderSink sink, void* context, std::string& error);
// The same, into one buffer.
bool RenderModule(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames, int startOrder,
                  std::vector<int16_t>& stereo, std::string& error);

constexpr uint32_t WavHeaderBytes = 44;
// The most frames a WAV file's 32-bit sizes can count.
constexpr uint64_t LargestWavFrames = (0xFFFFFFFFull - 36) / 4;
// The header of a 16-bit stereo PCM WAV file of `frames` frames (at most LargestWavFrames).
void WavHeader(uint8_t header[WavHeaderBytes], uint32_t rate, uint64_t frames);
// Stereo frames as the little-endian bytes of a WAV file's data.
void WavSampleBytes(const int16_t* stereo, uint32_t frames, uint8_t* bytes);
// A 16-bit stereo PCM WAV file in memory.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate);
