// FNV-1a 64, the frame log's hash, in two forms: one chain over a buffer, byte after byte, and
// several frames' buffers hashed as independent chains in one pass, so that the multiply of one
// chain runs while the others are worked on. Both give the same values.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t FnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t FnvPrime = 0x100000001b3ull;

// Continues the chain `hash` over `length` bytes (start a chain from FnvOffsetBasis).
uint64_t HashBytes(const uint8_t* bytes, size_t length, uint64_t hash);

// Continues hashes[i] over buffers[i][0..length) for each of the `count` buffers: what HashBytes
// gives for each, eight chains at a time. No allocation; any count, any length.
void HashFrames(const uint8_t* const* buffers, int count, size_t length, uint64_t* hashes);
