// The processor check behind CpuAvx2: made once, before main, by a plain CPUID test.
#include "platform/cpu.h"

#include <cstdlib>

static bool DetectAvx2() {
  if (std::getenv("PLONK_PORTABLE") != nullptr) return false;
#if PLONK_AVX2_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool CpuAvx2 = DetectAvx2();
