// The program as a user runs it: options, headless output, exit statuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/runtime.h"
#include "test_support.h"

extern char** environ;

namespace {
const std::string Binary = PLONK_BINARY;

std::string RunProgram(const std::string& arguments, int* status) {
  return RunCommand(Binary + " " + arguments, status);
}

std::string TempDir(const char* name) {
  std::string dir = std::string(testing::TempDir()) + "plonk-" + name + "-" +
                    std::to_string(getpid());
  std::string command = "rm -rf '" + dir + "'";
  int status = 0;
  RunCommand(command, &status);
  return dir;
}

// One run of the program for a table of cases: its arguments, its exit status and what it says.
struct RunCase {
  const char* arguments;
  int status;
  const char* says;
};

}  // namespace

TEST(Program, BadOptionsGiveOneLineAndAHintAndExitTwo) {
  const char* cases[] = {"--bogus",      "--fps 0",         "--fps 1001",        "--fps x",
                         "--fps",        "--frames 3-1 --frames-out /tmp/x", "--frames 5",
                         "--scale 0",    "--video-size 100x100", "--headless --fullscreen",
                         // Numbers past the range, however many digits, never wrap round.
                         "--stop-after-frames 99999999999999999999",
                         "--stop-after-frames 18446744073709551617", "--stop-after-frames -1",
                         "--fps 4294967366", "--frames 9223372036854775808 --frames-out /tmp/x",
                         "--x264", "--x264 crf=99", "--x264 bogus=1", "--x264 'preset=fast:threads=2'",
                         // --tables-out ends the run before the show: no other output with it.
                         "--tables-out /tmp/x --frame-log -", "--frame-log /tmp/x.log --tables-out /tmp/x",
                         "--tables-out /tmp/x --wav -", "--tables-out /tmp/x --frames-out /tmp/y",
                         "--tables-out /tmp/x --record /tmp/x.mp4",
                         // The video's settings without a video to make.
                         "--jobs 2", "--video-size 960x720 --headless", "--frame-log - --x264 crf=20"};
  for (const char* arguments : cases) {
    int status = 0;
    std::string err = RunProgram(std::string(arguments) + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 2) << arguments;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << arguments << ": " << err;
    EXPECT_NE(err.find("--help"), std::string::npos) << arguments;
  }
}

TEST(Program, HelpAndVersionExitZero) {
  int status = -1;
  EXPECT_NE(RunProgram("--help", &status).find("--headless"), std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_NE(RunProgram("--version", &status).find("plonkworthy"), std::string::npos);
  EXPECT_EQ(status, 0);
}

// The command line's manners: values joined by '=', the nearest option for a mistyped one, a
// value that is really the next option refused, -h. Each case: the arguments, the exit status and
// what the first line of stderr says (for status 0, what stdout holds).
TEST(Program, OptionsAreReadAsGnuProgramsReadThem) {
  const RunCase cases[] = {
      {"-h", 0, "Usage: plonkworthy"},
      {"--headless --help", 0, "F12 "},  // the keys are in the help
      {"--fps=35 --stop-after-frames=3 --frame-log=-", 0, "frame 3 "},
      {"--headles", 2, "unknown option --headles; did you mean --headless?"},
      {"--head", 2, "unknown option --head; did you mean --headless?"},  // no abbreviations
      {"-headless", 2, "unknown option -headless; did you mean --headless?"},
      {"--sclae 2", 2, "unknown option --sclae; did you mean --scale?"},
      {"--fra x", 2, "did you mean --frame-log, --frames-out or --frames?"},
      {"--bogus", 2, "unknown option --bogus\n"},
      {"-z", 2, "unknown option -z\n"},  // no option's name starts like it
      {"--headless=yes", 2, "--headless takes no value"},
      {"headless", 2, "unexpected argument headless; did you mean --headless?"},
      {"--headless -- x", 2, "unexpected argument x"},
      {"--wav --headless", 2, "missing value for --wav (--headless is an option; ./--headless names"},
      {"--module --mute", 2, "missing value for --module (--mute is an option"},
      {"--fps --headless", 2, "missing value for --fps (--headless is an option)"},
      {"--stop-after-frames -1", 2, "--stop-after-frames needs a positive whole number, not: -1"},
      {"--fps", 2, "missing value for: --fps"},
      {"--fps=", 2, "--fps needs a whole number from 1 to 1000, not: \n"},
  };
  std::string dir = TempDir("options");
  mkdir(dir.c_str(), 0777);
  for (const auto& c : cases) {
    int status = -1;
    std::string out = RunCommand("cd '" + dir + "' && " + Binary + " " + c.arguments +
                                     (c.status ? " 2>&1 >/dev/null" : " 2>/dev/null"),
                                 &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    std::string firstLine = c.status ? out.substr(0, out.find('\n') + 1) : out;
    EXPECT_NE(firstLine.find(c.says), std::string::npos) << c.arguments << ": " << out;
  }
  // Nothing was written in the folder the runs started from (no file named --headless).
  int status = -1;
  EXPECT_EQ(RunCommand("ls -A '" + dir + "'", &status), "");
}

TEST(Program, HeadlessFrameLogToStdoutSendsTheSignOffToStderr) {
  std::string dir = TempDir("log");
  mkdir(dir.c_str(), 0777);
  int status = -1;
  std::string out = RunProgram("--headless --fps 35 --frame-log - 2>" + dir + "/err", &status);
  EXPECT_EQ(status, 0);
  std::ifstream errFile(dir + "/err");
  std::stringstream err;
  err << errFile.rdbuf();
  EXPECT_EQ(err.str(), SignOffText);

  std::istringstream lines(out);
  std::string line, last;
  int64_t expected = 1;
  while (std::getline(lines, line)) {
    if (line.rfind("final ", 0) == 0) {
      last = line;
      break;
    }
    char hash[17];
    long long frame = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "frame %lld %16[0-9a-f]", &frame, hash), 2) << line;
    ASSERT_EQ(frame, expected++);
    ASSERT_EQ(line.size(), std::string("frame ").size() + std::to_string(frame).size() + 17);
  }
  EXPECT_EQ(last.size(), 6u + 16u);
  EXPECT_FALSE(std::getline(lines, line)) << "nothing after the final line";
  // The last cue, order 35 row 32, is about 227 s after the music starts: ~7,950 frames at 35 Hz.
  EXPECT_GT(expected, 7900);
  EXPECT_LT(expected, 8000);
}

TEST(Program, HeadlessPrintsTheSignOffOnceWithoutALineBreak) {
  int status = -1;
  std::string out = RunProgram("--headless --fps 10", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, SignOffText);
}

// On a terminal the sign-off line is followed by a line break, so that the prompt starts on a
// fresh line (the terminal shows it as CR LF); a pipe gets the text alone (above).
TEST(Program, OnATerminalTheSignOffEndsWithALineBreak) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, terminal.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {PLONK_BINARY, "--headless", "--stop-after-frames", "3", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PLONK_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string shown;
  char buffer[256];
  pollfd ready = {master, POLLIN, 0};
  while (poll(&ready, 1, 200) == 1) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, size_t(n));
  }
  close(master);
  EXPECT_EQ(shown, std::string(SignOffText) + "\r\n");
}

TEST(Program, FramesOutWritesTheChosenFramesAsPng) {
  std::string dir = TempDir("frames");
  int status = -1;
  RunProgram("--headless --fps 10 --frames-out " + dir + "/a/b --frames 1,3-4 >/dev/null", &status);
  EXPECT_EQ(status, 0);
  struct stat info;
  for (const char* name : {"frame-000001.png", "frame-000003.png", "frame-000004.png"}) {
    ASSERT_EQ(stat((dir + "/a/b/" + name).c_str(), &info), 0) << name;
    std::ifstream png(dir + "/a/b/" + name, std::ios::binary);
    char magic[8];
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  }
  EXPECT_NE(stat((dir + "/a/b/frame-000002.png").c_str(), &info), 0);
  EXPECT_NE(stat((dir + "/a/b/frame-000005.png").c_str(), &info), 0);
}

// --frames-out alone says how many files it is about to write, and writes that many; --frames
// asking for a frame the run does not present is refused before anything is written.
TEST(Program, FramesOutSaysWhatItWritesAndRefusesFramesPastTheRun) {
  const RunCase cases[] = {
      {"--fps 35 --stop-at 0:10", 0, "writing 350 PNG files into "},
      {"--start-at scene:28 --stop-at scene:30", 0, "writing 897 PNG files into "},
      {"--start-at scene:47 --stop-after-frames 3", 0, "writing 3 PNG files into "},  // counted from the start
      {"--frames 999999", 2, "--frames: this run presents frames 1 to 15911 (at 70 Hz), not 999999"},
      {"--frames 15900-15912", 2, "presents frames 1 to 15911 (at 70 Hz), not 15912"},
      {"--fps 60 --frames 1,99999", 2, "presents frames 1 to 13638 (at 60 Hz), not 99999"},
      {"--start-at scene:28 --stop-at scene:30 --frames 1", 2, "presents frames 5830 to 6726 (at 70 Hz), not 1"},
  };
  for (const auto& c : cases) {
    std::string dir = TempDir("span");
    int status = -1;
    std::string err = RunProgram("--frames-out " + dir + " " + c.arguments + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_EQ(err.rfind("plonkworthy: ", 0), 0u) << c.arguments << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.arguments << ": " << err;
    std::string files = RunCommand("ls " + dir + " 2>/dev/null | grep -c png", &status);
    size_t said = err.find("writing ");
    if (c.status == 0 && said != std::string::npos)
      EXPECT_EQ(std::stoll(files), std::stoll(err.substr(said + 8))) << c.arguments;
    else
      EXPECT_EQ(files, "0\n") << c.arguments;
  }
}

// --record writes MP4 whatever the name: a name that says another format gets one line.
TEST(Program, RecordNamesTheFormatWhenTheFileNameSaysAnother) {
  int status = -1;
  RunCommand("command -v ffmpeg", &status);
  if (status != 0) GTEST_SKIP() << "needs ffmpeg";
  const struct {
    const char* name;
    bool noted;
  } cases[] = {{"x.txt", true}, {"show.mkv", true}, {"x.mp4", false}, {"X.MP4", false}, {"video", false}};
  std::string dir = TempDir("record-name");
  mkdir(dir.c_str(), 0777);
  for (const auto& c : cases) {
    std::string path = dir + "/" + c.name;
    std::string err = RunProgram("--record " + path + " --stop-after-frames 2 --jobs 1 --video-size 320x240 2>&1 >/dev/null",
                                 &status);
    EXPECT_EQ(status, 0) << c.name << ": " << err;
    bool noted = err.find("plonkworthy: note: " + path + " will hold an MP4 video") != std::string::npos;
    EXPECT_EQ(noted, c.noted) << c.name << ": " << err;
  }
}

TEST(Program, TablesOutWritesEveryTableOrFailsWithoutAHalfSet) {
  std::string dir = TempDir("tables");
  int status = -1;
  std::string out = RunProgram("--tables-out " + dir, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "") << "no show, no sign-off";
  const struct {
    const char* name;
    off_t bytes;
  } files[] = {{"HeightMap", 65536},  {"Texture", 65536},     {"BumpNoise", 65536},
               {"BumpOffsetU", 65536}, {"BumpOffsetV", 65536}, {"LightMap", 65536},
               {"FireBuffer", 35840}, {"RingTable", 128000},  {"TunnelTable", 128000},
               {"FaceList", 384},     {"Object0", 1152},      {"Object4", 1152},
               {"BlackPalette", 1536}, {"GreyPalette", 1536}};
  struct stat info;
  for (const auto& file : files) {
    ASSERT_EQ(stat((dir + "/" + file.name + ".bin").c_str(), &info), 0) << file.name;
    EXPECT_EQ(info.st_size, file.bytes) << file.name;
  }

  // A path under a regular file cannot be a directory.
  std::string err = RunProgram("--tables-out " + dir + "/Texture.bin/sub 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
}
