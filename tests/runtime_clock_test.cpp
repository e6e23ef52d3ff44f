// The simulation clock: whole time steps from the player's timer, remainders carried.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "runtime/runtime.h"
#include "test_support.h"

TEST(Clock, CountsWholeStepsAndCarriesTheRemainder) {
  struct Reading {
    int32_t timer;
    uint32_t steps;
    int32_t stepCount;
  };
  const struct {
    const char* name;
    Reading readings[4];
    int count;
  } cases[] = {
      {"just below one step", {{16383, 0, 0}}, 1},
      {"exactly one step", {{16384, 1, 1}}, 1},
      {"leftover counts towards the next frame", {{20000, 1, 1}, {33000, 1, 2}}, 2},
      {"negative reading counts nothing", {{-5000, 0, 0}, {-1, 0, 0}, {16384, 1, 1}}, 3},
      {"a one-second frame", {{TimerHz, 72, 72}, {2 * TimerHz, 73, 145}}, 2},
      {"reading below the mark after counting", {{40000, 2, 2}, {30000, 0, 2}, {49152, 1, 3}}, 3},
  };
  for (const auto& c : cases) {
    ResetRuntimeState();
    for (int i = 0; i < c.count; i++) {
      CountTimeSteps(c.readings[i].timer);
      EXPECT_EQ(StepClock.frameSteps, c.readings[i].steps) << c.name << ", reading " << i;
      EXPECT_EQ(StepClock.stepCount, c.readings[i].stepCount) << c.name << ", reading " << i;
      EXPECT_EQ(StepClock.mark, StepClock.stepCount * TimeStepUnits) << c.name << ", reading " << i;
    }
  }
}

TEST(Clock, NegativeReadingLeavesMarkAndCountUnchanged) {
  ResetRuntimeState();
  CountTimeSteps(50000);
  int32_t mark = StepClock.mark, count = StepClock.stepCount;
  CountTimeSteps(-23868);
  EXPECT_EQ(StepClock.frameSteps, 0u);
  EXPECT_EQ(StepClock.mark, mark);
  EXPECT_EQ(StepClock.stepCount, count);
}
