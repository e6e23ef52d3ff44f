// ThrowOutOfMemory and its message.
#include "platform/out_of_memory.h"

#include <cstdio>

void ThrowOutOfMemory(const char* what, size_t bytes) {
  OutOfMemory failure;
  if (bytes)
    std::snprintf(failure.what, sizeof failure.what, "%s (%zu bytes)", what, bytes);
  else
    std::snprintf(failure.what, sizeof failure.what, "%s", what);
  throw failure;
}

void FormatOutOfMemory(const OutOfMemory* named, char* line, size_t size) {
  if (named)
    std::snprintf(line, size, "out of memory for %s", named->what);
  else
    std::snprintf(line, size, "out of memory");
}
