// Running out of memory: the allocation that failed is named where it happens (reading a module,
// converting it, measuring its song) and the program ends at its top with that one line and
// status 2, its temporaries removed as on any other failure.
#pragma once
#include <cstddef>

// Thrown in place of std::bad_alloc where the purpose is known; holds no heap memory.
struct OutOfMemory {
  char what[384];
};

// Throws OutOfMemory saying "<what> (<bytes> bytes)", or "<what>" when bytes is 0.
[[noreturn]] void ThrowOutOfMemory(const char* what, size_t bytes = 0);
// The line for a failed allocation: "out of memory for <what>", or "out of memory" for a
// std::bad_alloc that nothing named.
void FormatOutOfMemory(const OutOfMemory* named, char* line, size_t size);
