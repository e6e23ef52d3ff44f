// ModPlug's 4-bit ADPCM sample packing, which tracker files of the late 1990s carry (an XM
// sample header's reserved byte 0xAD marks it): a table of 16 signed 8-bit steps, then two
// 4-bit table indices to a byte, the low one first; each value is the last one plus its step.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mxm {

constexpr uint8_t XmAdpcmMark = 0xAD;

// Bytes a packed sample of `count` values takes in the file.
inline uint64_t XmAdpcmBytes(uint32_t count) { return 16 + (uint64_t(count) + 1) / 2; }

// Decodes up to `count` values from `bytes` packed bytes into values (-128..127); returns how
// many there were (fewer when the data ends early).
uint32_t DecodeXmAdpcm(const uint8_t* data, size_t bytes, uint32_t count, int16_t* values);

}  // namespace mxm
