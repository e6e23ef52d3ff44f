// Giving back the memory under bytes that are never read again, while a large module is read or
// laid out: their whole pages are dropped, and the memory stays mapped (a private mapping of a
// file reads it again, an anonymous one reads as zeros).
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace mxm {

inline void GiveBackPages(const uint8_t* at, size_t bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uintptr_t first = (uintptr_t(at) + page - 1) / page * page;
  uintptr_t end = (uintptr_t(at) + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace mxm
