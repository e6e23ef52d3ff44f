// Conversions from real numbers to integers as the intro's FPU makes them: round to nearest,
// ties to even (the default rounding mode), and -32768 for anything a 16-bit integer cannot hold.
#pragma once
#include <cmath>
#include <cstdint>

inline int16_t RoundToInt16(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return INT16_MIN;  // also NaN
  return static_cast<int16_t>(rounded);
}

inline int32_t RoundToInt32(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}
