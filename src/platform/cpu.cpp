// The processor checks behind CpuAvx2 and CpuAvx512: made once, before main, by plain CPUID tests.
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

// After CpuAvx2, which is set first (the two are defined in this order below).
static bool DetectAvx512() {
#if PLONK_AVX2_PATHS
  // The library's check also asks the system whether it saves the AVX-512 registers.
  return CpuAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

bool CpuAvx2 = DetectAvx2();
bool CpuAvx512 = DetectAvx512();
