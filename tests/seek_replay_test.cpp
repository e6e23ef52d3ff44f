// A seek within one run: back to the start and replayed, the show stands exactly where an
// unbroken run stood, whether the jump goes forward, back into a morph or into the fire, or to
// a scene's start, and however often it jumps.
#include <gtest/gtest.h>

#include <vector>

#include "data/music_module.h"
#include "music/music.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "test_support.h"

namespace {
// The show as start-up leaves it. The tables are built once per test program; the state the
// show changes is put back from what the first start kept, as a seek does.
void StartShowHeadless() {
  static bool precalculated = false;
  ResetIntroState();
  if (!precalculated) {
    Precalculate();
    precalculated = true;
  }
  SetVideoMode(VideoModeGraphics);
  MusicLoad(MusicWorkArea, 65536, MusicModule, MusicModuleBytes, 0x240);
  MusicStart(0);
  static bool kept = false;
  if (!kept) SaveShowStart();
  if (kept) RestoreShowStart();
  kept = true;
}

// The picture after each of the first `frames` frames, and the scene each one showed.
struct UnbrokenRun {
  std::vector<uint64_t> hashes;  // hashes[k - 1]: after frame k
  std::vector<int> scenes;       // TimelineScene + 1 while frame k was drawn
};

UnbrokenRun PlayUnbroken(int frames) {
  StartShowHeadless();
  UnbrokenRun run;
  for (int k = 1; k <= frames; k++) {
    run.scenes.push_back(TimelineScene + 1);
    EXPECT_TRUE(TimelineFrame());
    run.hashes.push_back(FrameHash());
  }
  return run;
}
}  // namespace

TEST(SeekReplay, JumpsForwardAndBackLandOnTheUnbrokenRunsFrames) {
  const int frames = 6300;  // into scene 29, past the morph of scene 23 and the fire of scene 28
  UnbrokenRun unbroken = PlayUnbroken(frames);
  // Back from frame 6300: forward into the fire, back into the morph, to the start, far forward, back by one.
  for (int64_t target : {5950, 4750, 1, 6290, 6289, 2, 5831}) {
    SCOPED_TRACE(target);
    SeekShow(target, 0);
    for (int64_t k = target; k < target + 5 && k <= frames; k++) {
      ASSERT_TRUE(TimelineFrame());
      EXPECT_EQ(FrameHash(), unbroken.hashes[size_t(k - 1)]) << "frame " << k;
    }
  }
}

TEST(SeekReplay, ASceneSeekLandsOnTheScenesFirstFrame) {
  const int frames = 6300;
  UnbrokenRun unbroken = PlayUnbroken(frames);
  for (int scene : {23, 28, 5, 29, 1}) {
    SCOPED_TRACE(scene);
    size_t first = 0;
    while (first < unbroken.scenes.size() && unbroken.scenes[first] != scene) first++;
    ASSERT_LT(first, unbroken.scenes.size());
    SeekShow(0, scene);
    EXPECT_EQ(TimelineScene + 1, scene);
    ASSERT_TRUE(TimelineFrame());
    EXPECT_EQ(FrameHash(), unbroken.hashes[first]) << "frame " << first + 1;
  }
}
