// The processor's optional instruction sets as the per-pixel loops see them. Each loop keeps a
// portable version as the reference; an AVX2 version, compiled for that instruction set alone,
// is taken only where the processor has it, and gives the same bytes.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define PLONK_AVX2_PATHS 1
#define PLONK_TARGET_AVX2 __attribute__((target("avx2")))
#define PLONK_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#else
#define PLONK_AVX2_PATHS 0
#endif

// True when the processor runs AVX2 and the environment does not set PLONK_PORTABLE; set before
// main, read by the effects and the rasteriser. Tests clear it to run the portable versions.
extern bool CpuAvx2;
// True when CpuAvx2 is and the processor also runs AVX-512 BW and VL: the rasteriser's depth
// pass then takes 32-pixel windows with masked stores. Read only where CpuAvx2 is set.
extern bool CpuAvx512;
