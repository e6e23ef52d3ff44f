// Exact seeking through the command line: a run from --start-at (and to --stop-at) gives the
// frame lines of the unbroken run's same frames and the same stretch of its sound, wherever it
// starts: after a morph and in the fire, whose state builds up frame by frame, at a time, at
// the last scene. Every bad place is refused with one line and status 2, leaving no output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {
const std::string Binary = PLONK_BINARY;
constexpr int64_t Hz = 1193182;

std::string Dir() { return std::string(testing::TempDir()) + "plonk-seek-" + std::to_string(getpid()); }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int64_t FrameOf(const std::string& line) { return std::stoll(line.substr(6, line.find(' ', 6) - 6)); }

// The first sound frame at or after frame k's retrace at 70 Hz, as the sound track cuts it.
int64_t SoundFrameOf(int64_t k) { return (k * Hz / 70 * 48000 + Hz - 1) / Hz; }

class Seeking : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mkdir(Dir().c_str(), 0777);
    int status = -1;
    RunCommand(Binary + " --headless --frame-log " + Dir() + "/full.log --wav " + Dir() + "/full.wav", &status);
    ASSERT_EQ(status, 0);
    Log = new std::vector<std::string>(Lines(ReadFile(Dir() + "/full.log")));
    Wav = new std::string(ReadFile(Dir() + "/full.wav").substr(44));
  }
  static void TearDownTestSuite() {
    delete Log;
    delete Wav;
    int status = 0;
    RunCommand("rm -rf '" + Dir() + "'", &status);
  }
  static std::vector<std::string>* Log;
  static std::string* Wav;
};
std::vector<std::string>* Seeking::Log = nullptr;
std::string* Seeking::Wav = nullptr;
}  // namespace

TEST_F(Seeking, ARunFromAnywhereGivesTheUnbrokenRunsFramesAndSound) {
  const struct {
    const char* options;
    int64_t firstFrame;  // 0: not known beforehand
  } cases[] = {
      {"--start-at scene:24", 0},                         // after the morph of scene 23
      {"--start-at 1:25", 85 * 70},                       // inside the fire of scene 28
      {"--start-at scene:29", 0},                         // after the fire
      {"--start-at 40.25 --stop-at scene:24", 2818},      // 40.25 s: frame 2817.5, rounded up
      {"--start-at scene:28 --stop-at 87.25", 0},
      {"--start-at scene:47", 0},                         // the last scene
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    int status = -1;
    RunCommand(Binary + " --headless " + c.options + " --frame-log " + Dir() + "/part.log --wav " + Dir() +
                   "/part.wav",
               &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> part = Lines(ReadFile(Dir() + "/part.log"));
    ASSERT_GE(part.size(), 2u);
    int64_t first = FrameOf(part[0]);
    if (c.firstFrame) {
      EXPECT_EQ(first, c.firstFrame);
    }
    size_t frames = part.size() - 1;  // the last line is "final"
    ASSERT_LE(size_t(first) - 1 + frames, Log->size());
    for (size_t i = 0; i < frames; i++) ASSERT_EQ(part[i], (*Log)[size_t(first) - 1 + i]) << "line " << i;
    // A run to the end ends as the unbroken one does.
    if (!std::strstr(c.options, "--stop-at")) {
      EXPECT_EQ(part.back(), Log->back());
    }
    std::string sound = ReadFile(Dir() + "/part.wav").substr(44);
    size_t from = size_t(SoundFrameOf(first)) * 4;
    ASSERT_LE(from + sound.size(), Wav->size());
    EXPECT_TRUE(sound == Wav->substr(from, sound.size())) << "the sound differs from the unbroken run's";
    EXPECT_GT(sound.size(), 0u);
  }
}

TEST_F(Seeking, StopAtEndsBeforeTheSceneOrWithTheFrameAtTheTime) {
  int status = -1;
  // Scene 12 begins where the unbroken run's log shows it: the run from scene 11 ends just before.
  std::string eleven = RunCommand(Binary + " --headless --start-at scene:11 --stop-at scene:12 --frame-log - 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  std::string twelve = RunCommand(Binary + " --headless --start-at scene:12 --stop-after-frames 999999 --frame-log - 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> a = Lines(eleven), b = Lines(twelve);
  ASSERT_GE(a.size(), 2u);
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(FrameOf(a[a.size() - 2]) + 1, FrameOf(b[0]));
  // 10 s is frame 700 exactly: the run ends with it.
  std::string ten = RunCommand(Binary + " --headless --stop-at 10 --frame-log - 2>/dev/null", &status);
  std::vector<std::string> c = Lines(ten);
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(FrameOf(c[c.size() - 2]), 700);
}

TEST(SeekingOptions, EveryBadPlaceGivesOneLineAndExitTwoWithNoOutput) {
  const char* cases[] = {
      "--start-at scene:0",  "--start-at scene:48",  "--stop-at scene:48",      "--start-at 400",
      "--start-at 3:50",     "--start-at 1:70",      "--start-at 1:5",          "--start-at garbage",
      "--start-at ''",       "--start-at scene:",    "--start-at 12.",          "--start-at -3",
      "--start-at 1.1234567", "--start-at scene:30 --stop-at scene:29", "--start-at scene:30 --stop-at scene:30",
      "--start-at 100 --stop-at 90", "--start-at 1:40 --stop-at scene:20", "--stop-at 0",
  };
  std::string dir = std::string(testing::TempDir()) + "plonk-badseek-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0777);
  for (const char* options : cases) {
    SCOPED_TRACE(options);
    int status = -1;
    std::string out = RunCommand(Binary + " --headless " + options + " --frame-log " + dir + "/log 2>" + dir + "/err",
                                 &status);
    EXPECT_EQ(status, 2);
    std::vector<std::string> err = Lines(ReadFile(dir + "/err"));
    ASSERT_GE(err.size(), 1u);
    EXPECT_TRUE(err[0].rfind("plonkworthy: --start-at", 0) == 0 || err[0].rfind("plonkworthy: --stop-at", 0) == 0)
        << err[0];
    EXPECT_LE(err.size(), 2u);  // the line, and for a syntax error the hint to --help
    EXPECT_EQ(out, "");
    EXPECT_NE(access((dir + "/log").c_str(), F_OK), 0) << "an output was left behind";
  }
  int status = 0;
  RunCommand("rm -rf '" + dir + "'", &status);
}
