// A seek within one run: back to the start and replayed, the show stands exactly where an
// unbroken run stood, display included, whether the jump goes forward, back into a morph or
// into the fire, to a scene's start or to the show's, and however often it jumps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/music_module.h"
#include "music/music.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "test_support.h"

namespace {
void StartShowHeadless() { StartShowInProcess(0x240); }

// The picture after each of the first `frames` frames, and the scene each one showed.
struct UnbrokenRun {
  uint64_t start;                // the display before frame 1
  std::vector<uint64_t> hashes;  // hashes[k - 1]: after frame k
  std::vector<int> scenes;       // Timeline.scene + 1 while frame k was drawn
  // The display before frame k is drawn: what its retrace presents (with the palette its
  // scene's set-up may upload first).
  uint64_t Before(int64_t k) const { return k == 1 ? start : hashes[size_t(k - 2)]; }
};

UnbrokenRun PlayUnbroken(int frames) {
  StartShowHeadless();
  UnbrokenRun run;
  run.start = FrameHash();
  for (int k = 1; k <= frames; k++) {
    run.scenes.push_back(Timeline.scene + 1);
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
    EXPECT_EQ(FrameHash(), unbroken.Before(target)) << "the display before frame " << target;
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
    EXPECT_EQ(Timeline.scene + 1, scene);
    EXPECT_EQ(FrameHash(), unbroken.Before(int64_t(first) + 1)) << "the display before frame " << first + 1;
    ASSERT_TRUE(TimelineFrame());
    EXPECT_EQ(FrameHash(), unbroken.hashes[first]) << "frame " << first + 1;
  }
}

// What the show changes while it plays is what its start keeps: every buffer that differs from
// the start after the whole show is marked as changed (or is the player's, which the song puts
// back itself), and a seek to the start brings every changed buffer and every record back.
TEST(SeekReplay, TheShowsStartKeepsEverythingThePlayChanges) {
  StartShowHeadless();
  std::vector<std::vector<uint8_t>> start;
  for (const BufferSlot& slot : BufferTable) {
    const uint8_t* bytes = static_cast<const uint8_t*>(*slot.target);
    start.emplace_back(bytes, bytes + slot.bytes);
  }
  const EffectsState effects = Effects;
  const Render3dState render3d = Render3d;
  const PaletteFadeState fade = PaletteFade;
  const TimelineState timeline = Timeline;
  const StepClockState clock = StepClock;
  while (TimelineFrame()) {
  }
  SeekShow(1, 0);
  for (int i = 0; i < BufferCount; i++) {
    const BufferSlot& slot = BufferTable[i];
    SCOPED_TRACE(slot.name);
    bool same = std::memcmp(*slot.target, start[size_t(i)].data(), slot.bytes) == 0;
    if (slot.use == BufferUse::Read) {
      EXPECT_TRUE(same) << "changed while playing, not marked so";
    } else if (slot.use == BufferUse::Changed) {
      EXPECT_TRUE(same) << "not put back by the seek";
    }
  }
  EXPECT_EQ(std::memcmp(&Effects, &effects, sizeof effects), 0);
  EXPECT_EQ(std::memcmp(&Render3d, &render3d, sizeof render3d), 0);
  EXPECT_EQ(std::memcmp(&PaletteFade, &fade, sizeof fade), 0);
  EXPECT_EQ(std::memcmp(&Timeline, &timeline, sizeof timeline), 0);
  EXPECT_EQ(std::memcmp(&StepClock, &clock, sizeof clock), 0);
}
