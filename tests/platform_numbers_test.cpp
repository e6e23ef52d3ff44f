// The real-to-integer conversions against their definition: nearbyint in the current rounding
// mode, then the range check, over ties, range edges, infinities, NaN and random values.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

#include "platform/numbers.h"

namespace {

int32_t Defined32(double value) {
  double rounded = std::nearbyint(value);
  return rounded >= -2147483648.0 && rounded <= 2147483647.0 ? int32_t(rounded) : INT32_MIN;
}

int16_t Defined16(double value) {
  double rounded = std::nearbyint(value);
  return rounded >= -32768.0 && rounded <= 32767.0 ? int16_t(rounded) : INT16_MIN;
}

}  // namespace

TEST(Numbers, RoundingFollowsNearbyintAndTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 127.6,
                           -127.6, 32767.0, 32767.4, 32767.5, 32768.0, -32768.0, -32768.5, -32768.6,
                           -32769.0, 65535.0, 2147483647.0, 2147483647.4, 2147483647.5, -2147483648.0,
                           -2147483648.5, -2147483649.0, 1e10, -1e10, 1e300, -1e300, 4.9e-324, inf,
                           -inf, nan, -nan};
  struct Case {
    double value;
    int16_t expected16;
    int32_t expected32;
  };
  // A few worked by hand: ties go to the even neighbour; past the range is -32768 or INT32_MIN.
  const Case cases[] = {{2.5, 2, 2}, {-2.5, -2, -2}, {32767.5, INT16_MIN, 32768}, {-32768.5, -32768, -32768},
                        {nan, INT16_MIN, INT32_MIN}, {2147483647.5, INT16_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt16(c.value), c.expected16) << c.value;
    EXPECT_EQ(RoundToInt32(c.value), c.expected32) << c.value;
  }
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> near(-70000.0, 70000.0);
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (double value : values) {
      EXPECT_EQ(RoundToInt16(value), Defined16(value)) << value << " mode " << mode;
      EXPECT_EQ(RoundToInt32(value), Defined32(value)) << value << " mode " << mode;
    }
    for (int i = 0; i < 100000; i++) {
      double value = i % 2 ? near(random) : std::ldexp(near(random), int(random() % 40) - 8);
      if (i % 3 == 0) value = std::floor(value) + 0.5;  // ties
      ASSERT_EQ(RoundToInt16(value), Defined16(value)) << value << " mode " << mode;
      ASSERT_EQ(RoundToInt32(value), Defined32(value)) << value << " mode " << mode;
    }
  }
  std::fesetround(FE_TONEAREST);
}
