// The headless host's virtual clock: retrace k ends at floor(k * 1,193,182 / fps), and a wait
// ends at the first retrace strictly after the current time. The headless outputs' way out of a
// failure, and their reset.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/headless_outputs.h"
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

namespace {

std::string MakeFolder() {
  char path[] = "/tmp/plonk-headless-XXXXXX";
  return mkdtemp(path) ? path : "";
}

// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A headless host whose exit throws ProgramExited, with the given outputs.
void HeadlessWith(const char* frameLog, const char* wav, int64_t stopAfterFrames = 0) {
  Host.options = HostOptions{};
  Host.options.kind = HostKind::Headless;
  Host.options.frameLogPath = frameLog;
  Host.options.wavPath = wav;
  Host.options.stopAfterFrames = stopAfterFrames;
  ResetHost();
  ExitProgramHandler = ThrowProgramExited;
}

// Frames 1..count presented, each with its own picture, and a little sound.
void PresentFrames(int count) {
  for (int k = 1; k <= count; k++) {
    VgaMemory[k] = uint8_t(k);
    WaitRetrace();
    const int16_t sound[8] = {int16_t(k), 2, 3, 4, 5, 6, 7, 8};
    if (HeadlessWantsSound()) HeadlessWriteSound(sound, 4);
  }
}

}  // namespace

TEST(HeadlessOutputs, AFailureAtTheStartOrWhileRunningSaysOneLineAndLeavesNothing) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  std::string log = folder + "/run.log", wav = folder + "/run.wav", missing = folder + "/none/run.wav";
  const struct {
    const char* name;
    std::string wav;
    int framesBeforeFailure;  // -1: the outputs are refused as they open
    std::string line;
  } cases[] = {
      {"a target refused at the start", missing, -1,
       "plonkworthy: cannot write the WAV file " + missing + ": No such file or directory\n"},
      {"a failure before the first frame", wav, 0, "plonkworthy: the disk is full\n"},
      {"a failure after some frames and sound", wav, 40, "plonkworthy: the disk is full\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessWith(log.c_str(), c.wav.c_str());
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      OpenHeadlessOutputs();
      PresentFrames(c.framesBeforeFailure);
      FailHeadlessRun("the disk is full");
    } catch (const ProgramExited& exited) {
      status = exited.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(status, 2);
    // Neither target nor any temporary of either output is left.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{});
  }
  ResetHost();
  rmdir(folder.c_str());
}

TEST(HeadlessOutputs, AfterResetHostARunWritesWhatTheFirstRunWrote) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  std::string first = folder + "/first.log", second = folder + "/second.log", odd = folder + "/odd.log",
              oddWav = folder + "/odd.wav";
  auto plainRun = [](const std::string& log) {
    HeadlessWith(log.c_str(), nullptr);
    std::memset(VgaMemory, 0, sizeof VgaMemory);
    OpenHeadlessOutputs();
    PresentFrames(50);
    EndHeadlessFrames();
    EXPECT_EQ(FinishHeadlessOutputs(0), 0);
  };
  plainRun(first);
  // A run left half done: begun at a later frame, a stop frame, frames hashed, then abandoned.
  HeadlessWith(odd.c_str(), oddWav.c_str(), 30);
  OpenHeadlessOutputs();
  BeginHeadlessOutputsAt(40);
  PresentFrames(23);
  ResetHost();
  EXPECT_EQ(HeadlessStopFrame(), 0);
  EXPECT_FALSE(HeadlessWantsSound());
  EXPECT_EQ(HeadlessOutputs.lastVideoFrame, -1);
  EXPECT_EQ(HeadlessOutputs.firstVideoFrame, 0);
  EXPECT_EQ(HeadlessOutputs.role, VideoRole::Whole);
  EXPECT_EQ(FrameHasher.copied, 0u);
  EXPECT_FALSE(FrameHasher.threaded);
  EXPECT_EQ(VideoPieces.count, 0);
  EXPECT_EQ(VideoPieces.index, -1);
  plainRun(second);
  EXPECT_FALSE(FileText(first).empty());
  EXPECT_EQ(FileText(second), FileText(first));
  for (const std::string& name : FolderNames(folder)) unlink((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}
