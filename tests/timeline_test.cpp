// The timeline as it plays: scenes end on their cues (and always show one frame), the pulses
// of scenes 34-35 and 40-43, the fire scene's texture, Escape in the middle of a scene, and
// the whole show played frame by frame to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "effects/effects_state.h"
#include "music/music.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"
#include "test_support.h"

namespace {
// The state start-up leaves before the first scene, the music on no card.
void StartShow() { StartShowInProcess(0); }

int16_t Position() { return int16_t(MusicGetPosition()); }

// Moves the virtual clock forward until the music plays `position`; lands early in that row.
void AdvanceMusicTo(uint16_t position) {
  while (Position() < int16_t(position)) Host.timerTicks += 1024;
}

// Plays frames until scene `number` (1..47) is the running one, its set-up not yet run.
void PlayUntilScene(int number) {
  while (Timeline.scene < number - 1) ASSERT_TRUE(TimelineFrame());
  ASSERT_EQ(Timeline.scene, number - 1);
  ASSERT_FALSE(Timeline.setUpDone);
}

int Row(int16_t position) { return position & 0xFF; }
}  // namespace

TEST(Timeline, AScenePastItsCueStillShowsOneFrame) {
  StartShow();
  AdvanceMusicTo(0x0A14);  // order 10 row 20: the cues of scenes 1 to 21 have all passed
  int64_t retrace = 0;
  for (int number = 1; number <= 21; number++) {
    ASSERT_EQ(Timeline.scene, number - 1);
    ASSERT_TRUE(TimelineFrame());
    // One retrace per scene (the first frame's retrace comes after the jump of the clock).
    if (number > 1) {
      EXPECT_EQ(Host.presentedFrames, retrace + 1) << "scene " << number;
    }
    retrace = Host.presentedFrames;
  }
  // Each set-up ran on its way: scene 20's distance, scene 21's periods.
  EXPECT_EQ(Render3d.projection.distance, -500);
  EXPECT_EQ(Render3d.rotationPeriods[0], 50);
  EXPECT_EQ(Render3d.rotationPeriods[1], 1);

  ASSERT_EQ(Timeline.scene, 21);  // scene 22, whose cue (10, 32) lies ahead
  for (int frame = 0; frame < 3; frame++) ASSERT_TRUE(TimelineFrame());
  EXPECT_EQ(Timeline.scene, 21);
  EXPECT_EQ(Render3d.projection.distance, 0);
  EXPECT_EQ(Render3d.rotationPeriods[1], 70);
}

TEST(Timeline, Order10Row13KeepsScene21AndRow14EndsIt) {
  StartShow();
  AdvanceMusicTo(0x0A00);
  PlayUntilScene(21);
  AdvanceMusicTo(0x0A0D);
  for (int frame = 0; frame < 3; frame++) {
    ASSERT_TRUE(TimelineFrame());
    ASSERT_EQ(Position(), 0x0A0D);
    EXPECT_EQ(Timeline.scene, 20) << "row 13 is before the cue 0x0A0E";
  }
  AdvanceMusicTo(0x0A0E);
  ASSERT_TRUE(TimelineFrame());
  ASSERT_EQ(Position(), 0x0A0E);
  EXPECT_EQ(Timeline.scene, 21) << "row 14 ends scene 21 at the end of this frame";
  EXPECT_EQ(Render3d.projection.distance, -500) << "scene 22 has not started yet";

  ASSERT_TRUE(TimelineFrame());  // the next frame is scene 22's
  EXPECT_EQ(Render3d.projection.distance, 0);
  EXPECT_EQ(Render3d.rotationPeriods[0], 1);
  EXPECT_EQ(Render3d.rotationPeriods[1], 70);
}

TEST(Timeline, Scenes34And35PulseTheDistanceFromTheRowJustRead) {
  StartShow();
  AdvanceMusicTo(0x1300);
  PlayUntilScene(34);
  EXPECT_EQ(Render3d.projection.distance, -200) << "kept from scene 23 for scene 34's first frame";

  const struct {
    uint16_t position;
    int16_t distance;
    int scene;  // the running scene after the frame
  } cases[] = {
      {0x131F, -436, 34},  // row 31: 7,500 - 256 * 31
      {0x1320, 7500, 34},  // row 32 starts the rush again
      {0x1321, 7244, 34},
      {0x1400, 7500, 35},  // the frame that ends scene 34 still pulses
      {0x140A, 4940, 35},
      {0x141F, -436, 35},
      {0x1500, 7500, 36},
  };
  for (const auto& c : cases) {
    AdvanceMusicTo(c.position);
    ASSERT_TRUE(TimelineFrame());
    ASSERT_EQ(Position(), int16_t(c.position));
    EXPECT_EQ(Render3d.projection.distance, c.distance) << "row " << Row(Position());
    EXPECT_EQ(Timeline.scene, c.scene - 1);
  }
  // From scene 36 on the distance keeps the last pulse until scene 45 sets it.
  AdvanceMusicTo(0x1510);
  ASSERT_TRUE(TimelineFrame());
  EXPECT_EQ(Render3d.projection.distance, 7500);
  EXPECT_EQ(Render3d.objectVisible, 0);
}

TEST(Timeline, DuringScenes40To43ScrollUFollowsThePulseAndScrollVRunsAtFive) {
  StartShow();
  AdvanceMusicTo(0x1900);
  PlayUntilScene(40);
  Effects.scrollSpeedU = 37;  // whatever the speed, the pulse replaces Effects.scrollU every frame
  int framesChecked = 0;
  for (int scene = 40; scene <= 43; scene++) {
    int order = scene - 15;  // scene 40 plays order 25 and ends at order 26 row 0
    for (int frame = 0; frame < 40; frame++) {
      int32_t steps = StepClock.stepCount;
      uint8_t scrollV = Effects.scrollV;
      ASSERT_TRUE(TimelineFrame());
      ASSERT_EQ(Timeline.scene, scene - 1);
      uint8_t pulse = uint8_t(RoundToInt16(64.0 * std::sin(double(steps) / 16.0)));
      // FrameStep advanced the pulse value by its own steps after the picture was drawn.
      EXPECT_EQ(Effects.scrollU, uint8_t(pulse + StepClock.frameSteps * uint32_t(Effects.scrollSpeedU))) << "scene " << scene;
      EXPECT_EQ(Effects.scrollV, uint8_t(scrollV + 5 * StepClock.frameSteps)) << "scene " << scene;
      framesChecked++;
    }
    AdvanceMusicTo(uint16_t((order + 1) << 8));
    ASSERT_TRUE(TimelineFrame());
    ASSERT_EQ(Timeline.scene, scene);
  }
  EXPECT_EQ(framesChecked, 4 * 40);
}

TEST(Timeline, TheFireSceneSamplesTheFireAndTheNextPutsTheTextureBack) {
  StartShow();
  AdvanceMusicTo(0x0D00);
  PlayUntilScene(28);
  ASSERT_TRUE(TimelineFrame());
  EXPECT_EQ(Effects.currentTexture, FireBuffer);
  EXPECT_EQ(Effects.scrollSpeedU, 3);
  EXPECT_EQ(Effects.scrollSpeedV, 0);
  AdvanceMusicTo(0x0E00);
  ASSERT_TRUE(TimelineFrame());
  ASSERT_EQ(Timeline.scene, 28);
  ASSERT_TRUE(TimelineFrame());
  EXPECT_EQ(Effects.currentTexture, Texture);
}

TEST(Timeline, EscapeInTheMiddleOfASceneEndsTheShowAfterThatFrame) {
  StartShow();
  AdvanceMusicTo(0x0800);
  PlayUntilScene(16);
  for (int frame = 0; frame < 20; frame++) ASSERT_TRUE(TimelineFrame());
  ASSERT_EQ(Timeline.scene, 15);
  uint8_t levels[768];
  std::memcpy(levels, ColourTable.levels, sizeof levels);
  int64_t frames = Host.presentedFrames;

  Host.scanCode = ScanCodeEscapePressed;
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    TimelineFrame();
  } catch (const ProgramExited& exited) {
    status = exited.status;
  }
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, SignOffText);
  EXPECT_EQ(Host.videoMode, VideoModeText);
  EXPECT_EQ(Host.presentedFrames, frames + 1);
  EXPECT_EQ(std::memcmp(VgaMemory, FrameBuffer, ScreenBytes), 0) << "the frame was shown";
  EXPECT_EQ(std::memcmp(levels, ColourTable.levels, sizeof levels), 0) << "no palette upload";
  EXPECT_EQ(Timeline.scene, 15);
}

TEST(Timeline, TheWholeShowPlaysEverySceneToItsCueAndThenStops) {
  // Scenes in which FrameStep draws the object.
  const bool objectShown[SceneCount] = {
      1, 1, 1, 1, 1, 0, 0, 0, 0, 1,  // 1-10
      0, 0, 0, 0, 0, 0, 0, 0, 1, 1,  // 11-20
      1, 1, 1, 1, 1, 1, 1, 1, 1, 0,  // 21-30
      0, 0, 0, 1, 1, 0, 0, 0, 0, 0,  // 31-40
      0, 0, 0, 0, 1, 0, 0};          // 41-47
  StartShow();
  std::vector<int> frames(SceneCount, 0);
  int16_t previous = 0;
  bool more = true;
  while (more) {
    int index = Timeline.scene;
    more = TimelineFrame();
    frames[index]++;
    if (frames[index] == 1) {
      EXPECT_EQ(Render3d.objectVisible, objectShown[index]) << "scene " << index + 1;
    }
    int16_t position = Position();
    int16_t cue = int16_t(SceneTable[index].endCue);
    if (Timeline.scene != index) {
      // Over on the first frame that reads the cue's row or later.
      EXPECT_EQ(position, cue) << "scene " << index + 1;
      EXPECT_LT(previous, cue) << "scene " << index + 1;
    }
    previous = position;
  }
  for (int index = 0; index < SceneCount; index++) {
    EXPECT_GT(frames[index], 1) << "scene " << index + 1;
  }
  EXPECT_EQ(Timeline.scene, SceneCount);
  EXPECT_EQ(Position(), 0x2320);
  // Order 35 row 32 is about 227 s after the music starts: about 15,900 frames at 70 Hz.
  EXPECT_NEAR(double(Host.presentedFrames), 227.6 * 70, 70);

  int64_t presented = Host.presentedFrames;
  EXPECT_FALSE(TimelineFrame()) << "nothing is drawn after the last scene";
  EXPECT_EQ(Host.presentedFrames, presented);
}

TEST(Program, TheHeadlessShowEndsByItselfWithOneSignOff) {
  int status = -1;
  std::string out = RunCommand(std::string(PLONK_BINARY) + " --headless", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, SignOffText);
}
