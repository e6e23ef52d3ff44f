// The module builder's maths: sines and semitone ratios from additions and multiplications only,
// so that the samples it makes do not depend on the maths library.
#pragma once
#include <cmath>

constexpr double Pi = 3.14159265358979323846;

// 2^(k/12) for k = 0..12, written out so that no maths library rounds them.
constexpr double SemitoneRatio[13] = {
    1.0, 1.0594630943592953, 1.122462048309373, 1.189207115002721, 1.2599210498948732,
    1.3348398541700344, 1.4142135623730951, 1.4983070768766815, 1.5874010519681994,
    1.681792830507429, 1.7817974362806785, 1.887748625363387, 2.0};

// sin(2 pi turns) by a Taylor series on a quarter turn.
inline double SineTurns(double turns) {
  double r = turns - std::floor(turns);
  double sign = 1.0;
  if (r >= 0.5) {
    r = r - 0.5;
    sign = -1.0;
  }
  if (r > 0.25) r = 0.5 - r;
  double a = r * 2.0 * Pi;
  double a2 = a * a;
  double term = a, sum = a;
  for (int k = 1; k <= 8; k++) {
    term = -term * a2 / double((2 * k) * (2 * k + 1));
    sum = sum + term;
  }
  return sign * sum;
}
