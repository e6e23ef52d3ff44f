// Vector types for the per-pixel loops: 16 bytes handled as 16, 8 or 4 lanes, with GCC's
// vector extension, so an operator works on every lane at once (SSE2 on x86-64, plain code
// elsewhere). std::bit_cast reinterprets one as another.
#pragma once
#include <cstdint>

typedef uint8_t ByteLanes __attribute__((vector_size(16)));
typedef uint16_t WordLanes __attribute__((vector_size(16)));
typedef int16_t SignedWordLanes __attribute__((vector_size(16)));
typedef uint32_t LongLanes __attribute__((vector_size(16)));
