// Conversions from real numbers to integers as the intro's FPU makes them: round to nearest,
// ties to even (the default rounding mode), and -32768 for anything a 16-bit integer cannot hold.
#pragma once
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The current mode's rounding to a 32-bit integer, INT32_MIN when the value is out of range or
// not a number. SSE2's conversion does exactly this in one instruction (the mode is that of the
// MXCSR, which fesetround sets along with the x87's); elsewhere nearbyint and a range check.
inline int32_t RoundToInt32(double value) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(value));
#else
  double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
#endif
}

inline int16_t RoundToInt16(double value) {
  int32_t rounded = RoundToInt32(value);  // out of the 32-bit range: INT32_MIN, out of range here too
  if (!(rounded >= -32768 && rounded <= 32767)) return INT16_MIN;
  return static_cast<int16_t>(rounded);
}
