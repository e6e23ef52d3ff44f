// 16-bit stereo PCM WAV files: the header and the sample bytes, for the show's sound track and
// for modules rendered by the tools.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t WavHeaderBytes = 44;
// The most frames a WAV file's 32-bit sizes can describe.
constexpr uint64_t WavMaximumFrames = (0xFFFFFFFFull - 36) / 4;
// The length a stream gets before its end is known: sizes of 0xFFFFFFFF, which players read
// as "to the end of the stream".
constexpr uint64_t WavUnknownFrames = UINT64_MAX;

// The 44-byte header of `frames` stereo frames at `rate` (WavUnknownFrames for a stream).
void EncodeWavHeader(uint8_t* header, uint32_t rate, uint64_t frames);
// `count` stereo frames as little-endian bytes, 4 a frame.
void EncodeWavFrames(const int16_t* frames, uint32_t count, uint8_t* out);

struct OutputFile;
// `count` stereo frames appended to `file` as EncodeWavFrames gives them; false once a write
// failed (the file's reason says why).
bool WriteWavFrames(OutputFile& file, const int16_t* frames, uint32_t count);
// `frames` silent stereo frames handed to `write` a block at a time; false as soon as one
// write fails.
bool WriteSilence(int64_t frames, bool (*write)(const int16_t* frames, uint32_t count));
