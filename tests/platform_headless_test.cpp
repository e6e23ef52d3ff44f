// The headless host's virtual clock: retrace k ends at floor(k * 1,193,182 / fps), and a wait
// ends at the first retrace strictly after the current time.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/platform_state.h"
#include "test_support.h"

TEST(VirtualClock, RetracesEndAtTheirExactTickAndAreNeverSkippedOrRepeated) {
  const struct {
    int fps;
    int64_t startAt;  // t before the wait
    int64_t frame;    // retrace the wait ends at
    int64_t endsAt;
  } cases[] = {
      {70, 0, 1, 17045},            // 1,193,182 / 70 = 17,045.46
      {70, 17045, 2, 34090},        // a wait at exactly R(1) goes on to R(2)
      {70, 17044, 1, 17045},
      {70, TimerHz, 71, 1210227},   // one second in: R(70) = 1,193,182 exactly
      {70, TimerHz - 1, 70, TimerHz},
      {60, 100000, 6, 119318},      // a long frame: the next retrace after the time it took
      {1, 5, 1, TimerHz},
      {1000, 1193, 2, 2386},
  };
  for (const auto& c : cases) {
    Host.options = HostOptions{};
    Host.options.kind = HostKind::Headless;
    Host.options.fps = c.fps;
    ResetHost();
    Host.timerTicks = c.startAt;
    WaitRetrace();
    EXPECT_EQ(Host.presentedFrames, c.frame) << c.fps << " Hz from t = " << c.startAt;
    EXPECT_EQ(Host.timerTicks, c.endsAt) << c.fps << " Hz from t = " << c.startAt;
  }
}

TEST(VirtualClock, ConsecutiveWaitsPresentConsecutiveFrames) {
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  Host.options.fps = 70;
  ResetHost();
  for (int64_t k = 1; k <= 1000; k++) {
    WaitRetrace();
    ASSERT_EQ(Host.presentedFrames, k);
    ASSERT_EQ(Host.timerTicks, k * TimerHz / 70);
  }
}

TEST(Console, PrintTextStopsAtDollarOrNulAndAddsNoLineBreak) {
  Host = HostState{};
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {{"Plonkworthy$junk", "Plonkworthy"}, {"one line", "one line"}, {"$", ""}, {"", ""}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    PrintText(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
}
