// The program's sound outputs: the --wav sound track (exact length on the virtual clock, the
// same bytes on every run, silence without a card, nothing left behind on failure) and
// --record (checked with ffprobe, one frame against the PNG of the same frame, clear failures).
#include <gtest/gtest.h>
#include <dirent.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

const std::string Binary = PLONK_BINARY;

std::string TempDir() {
  char pattern[] = "/tmp/plonk_audio_XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Whether a temporary of `target` (TARGET.tmp-...) is left in its folder.
bool TemporaryLeft(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash), prefix = target.substr(slash + 1) + ".tmp";
  DIR* dir = opendir(folder.c_str());
  bool found = false;
  while (dirent* entry = dir ? readdir(dir) : nullptr) found = found || std::string(entry->d_name).rfind(prefix, 0) == 0;
  if (dir) closedir(dir);
  return found;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Frames of the sound track for a show that ends after presenting frame k at 70 Hz: every
// frame n with n * TimerHz / 48000 before the last retrace, floor(k * TimerHz / 70).
int64_t TrackFrames(int64_t k) {
  int64_t end = k * TimerHz / 70;
  int64_t n = 0;
  while (n * TimerHz < end * 48000) n++;
  return n;
}

TEST(WavOutput, ExactLengthAndSameBytesOnEveryRun) {
  std::string dir = TempDir();
  int status = 0;
  RunCommand(Binary + " --wav " + dir + "/a.wav --stop-after-frames 140 >/dev/null", &status);
  ASSERT_EQ(status, 0);
  RunCommand(Binary + " --wav " + dir + "/b.wav --stop-after-frames 140 >/dev/null", &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> a = ReadFile(dir + "/a.wav"), b = ReadFile(dir + "/b.wav");
  ASSERT_GE(a.size(), 44u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::memcmp(a.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(a.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le32(a, 24), 48000u);                   // rate
  EXPECT_EQ(Le32(a, 20), 0x00020001u);              // PCM, two channels
  EXPECT_EQ(Le32(a, 32), 0x00100004u);              // four bytes a frame, 16 bits
  EXPECT_EQ(Le32(a, 40), uint32_t(a.size() - 44));  // the data chunk runs to the end
  EXPECT_EQ(int64_t(a.size() - 44) / 4, TrackFrames(140));
  EXPECT_FALSE(TemporaryLeft(dir + "/a.wav"));
}

TEST(WavOutput, WithoutACardTheTrackIsSilentAndAsLong) {
  std::string dir = TempDir();
  int status = 0;
  std::string err = RunCommand("ULTRASND=none " + Binary + " --wav " + dir + "/s.wav --stop-after-frames 70 2>&1 >/dev/null", &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(err.find("no sound card"), std::string::npos) << err;
  std::vector<uint8_t> s = ReadFile(dir + "/s.wav");
  ASSERT_EQ(int64_t(s.size() - 44) / 4, TrackFrames(70));
  for (size_t i = 44; i < s.size(); i++) ASSERT_EQ(s[i], 0) << "byte " << i;
}

TEST(WavOutput, UnwritableTargetFailsAndLeavesNothing) {
  int status = 0;
  std::string err = RunCommand(Binary + " --wav /nonexistent/dir/x.wav 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("cannot write the WAV file"), std::string::npos) << err;
}

// ffprobe's value of one entry for the first stream of the given kind.
std::string Probe(const std::string& file, const char* stream, const char* entry) {
  int status = 0;
  std::string out = RunCommand(std::string("ffprobe -v error -count_frames -select_streams ") + stream +
                                   " -show_entries stream=" + entry + " -of default=nw=1:nk=1 " + file,
                               &status);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A PNG written by --frames-out, as RGB.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  width = int(image.width);
  height = int(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

bool HaveFfmpeg() {
  int status = 0;
  RunCommand("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null", &status);
  return status == 0;
}

TEST(Recording, ShortStretchHasTheRightStreamsAndPicture) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/deps/video.list)";
  // One ffmpeg for the whole video, and the video made in pieces (cut at the scene starts of
  // frames 229, 453, 677 and 902) joined: the same streams and pictures.
  for (const char* jobs : {"1", "4"}) {
  SCOPED_TRACE(std::string("--jobs ") + jobs);
  std::string dir = TempDir();
  std::string video = dir + "/short.mp4";
  int status = 0;
  // Frame 1090 shows a bright, detailed warp behind the object.
  const int last = 1100, check = 1090;
  RunCommand(Binary + " --record " + video + " --jobs " + jobs + " --video-size 640x480 --stop-after-frames " +
                 std::to_string(last) + " >/dev/null 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(Exists(video));
  EXPECT_FALSE(TemporaryLeft(video));
  // Frames 0 (the black screen at the music's start) to the last, at 70 per second.
  EXPECT_EQ(Probe(video, "v:0", "codec_name"), "h264");
  EXPECT_EQ(Probe(video, "v:0", "nb_read_frames"), std::to_string(last + 1));
  EXPECT_EQ(Probe(video, "v:0", "r_frame_rate"), "70/1");
  EXPECT_EQ(Probe(video, "v:0", "width"), "640");
  EXPECT_EQ(Probe(video, "v:0", "height"), "480");
  EXPECT_EQ(Probe(video, "v:0", "sample_aspect_ratio"), "1:1");
  EXPECT_EQ(Probe(video, "v:0", "pix_fmt"), "yuv420p");
  EXPECT_NEAR(std::stod(Probe(video, "v:0", "duration")), (last + 1) / 70.0, 0.001);
  EXPECT_EQ(Probe(video, "a:0", "codec_name"), "aac");
  EXPECT_EQ(Probe(video, "a:0", "sample_rate"), "48000");
  EXPECT_EQ(Probe(video, "a:0", "channels"), "2");
  EXPECT_NEAR(std::stod(Probe(video, "a:0", "duration")), (last + 1) / 70.0, 0.025);
  // Every frame at n / 70 s: no gap or overlap where pieces meet.
  std::string steps = RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " +
                                     video + " | sort -g | awk 'NR > 1 && ($1 - p < 0.01425 || $1 - p > 0.01432) {n++} "
                                     "{p = $1} END {print n + 0}'",
                                 &status);
  EXPECT_EQ(steps, "0\n");

  // The video's frame against the PNG the frame output writes for the same frame.
  std::string number = std::to_string(check);
  RunCommand(Binary + " --frames-out " + dir + " --frames " + number + " --stop-after-frames " + number + " >/dev/null",
             &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> png;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(dir + "/frame-00" + number + ".png", png, w, h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  std::string frame = dir + "/frame.rgb";
  RunCommand("ffmpeg -v error -i " + video + " -vf 'select=eq(n\\," + number + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                 frame,
             &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> decoded = ReadFile(frame);
  ASSERT_EQ(decoded.size(), size_t(640 * 480 * 3));
  double squared = 0;
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++) {
      const uint8_t* want = &png[size_t((y * 200 / 480) * 320 + x * 320 / 640) * 3];
      const uint8_t* got = &decoded[size_t(y * 640 + x) * 3];
      for (int c = 0; c < 3; c++) squared += (want[c] - got[c]) * (want[c] - got[c]);
    }
  }
  double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (640 * 480 * 3) + 1e-9));
  EXPECT_GT(psnr, 30.0) << "the decoded frame is not the nearest-scaled picture";
  }
}

TEST(Recording, FailuresAreClearAndLeaveNothing) {
  std::string dir = TempDir();
  // Stand-ins for ffmpeg: one that refuses to encode the picture, as an encoder error would
  // (the sound alone, encoded beside the pieces, is left to the real one where there is one),
  // and one that refuses to encode the sound alone.
  int made = 0;
  std::string real = RunCommand("command -v ffmpeg || echo /nonexistent/ffmpeg", &made);
  real.pop_back();
  std::string fake = dir + "/bin", deaf = dir + "/deaf";
  RunCommand("mkdir -p " + fake + " " + deaf + " && printf '#!/bin/sh\\ncase \"$*\" in *libx264*) echo \"Unknown encoder " +
                 "libx264\" >&2; exit 1;; esac\\nexec " + real + " \"$@\"\\n' > " + fake + "/ffmpeg && printf '#!/bin/sh\\n" +
                 "case \"$*\" in *libx264*) exec " + real + " \"$@\";; esac\\necho \"Unknown encoder aac\" >&2\\nexit 1\\n' > " +
                 deaf + "/ffmpeg && chmod +x " + fake + "/ffmpeg " + deaf + "/ffmpeg",
             &made);
  ASSERT_EQ(made, 0);
  struct Case {
    const char* name;
    std::string command;
    std::string target;
    const char* message;
  } cases[] = {
      {"no ffmpeg", "PATH=/nonexistent " + Binary + " --record " + dir + "/a.mp4", dir + "/a.mp4",
       "ffmpeg not found: install the ffmpeg package"},
      {"encoder error", "PATH=" + fake + " " + Binary + " --record " + dir + "/b.mp4 --stop-after-frames 50",
       dir + "/b.mp4", "Unknown encoder libx264"},
      // Four pieces of even cost over scenes 1 to 3, which cost about the same a frame.
      {"encoder error in every piece", "PATH=" + fake + " " + Binary + " --record " + dir + "/d.mp4 --stop-at scene:4",
       dir + "/d.mp4", "piece 1 of the recording (frames 0 to 168) failed: ffmpeg stopped while recording"},
      {"sound encoder error", "PATH=" + deaf + " " + Binary + " --record " + dir + "/e.mp4 --stop-at scene:4",
       dir + "/e.mp4", "plonkworthy: ffmpeg could not encode the video's sound"},
      {"unwritable target", Binary + " --record /nonexistent/dir/c.mp4", "/nonexistent/dir/c.mp4",
       "cannot write the video"},
  };
  // One ffmpeg for the whole video, and the video in pieces (the children's failures are said by
  // the parent): either way one line of ours, after ffmpeg's own.
  for (const char* jobs : {"1", "4"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", --jobs " + jobs);
      if (!std::strcmp(jobs, "1") && (std::strstr(c.name, "piece") || std::strstr(c.name, "sound"))) continue;
      if (!std::strcmp(jobs, "4") && (std::strstr(c.name, "piece") || std::strstr(c.name, "sound")) && !HaveFfmpeg())
        continue;  // the pieces' stand-ins use the real ffmpeg for the rest
      int status = 0;
      std::string err = RunCommand(c.command + " --jobs " + jobs + " 2>&1 >/dev/null", &status);
      EXPECT_EQ(status, 2);
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      size_t ours = 0;
      for (size_t at = 0; (at = err.find("plonkworthy: ", at)) != std::string::npos; at++) ours++;
      EXPECT_EQ(ours, 1u) << err;
      EXPECT_FALSE(Exists(c.target));
      EXPECT_FALSE(TemporaryLeft(c.target));
    }
  }
}

// Whether any process's command line holds `text`.
bool ProcessMentions(const std::string& text) {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::vector<uint8_t> line = ReadFile(std::string("/proc/") + entry->d_name + "/cmdline");
    std::string args(line.begin(), line.end());
    if (args.find(text) != std::string::npos) found = true;
  }
  if (proc) closedir(proc);
  return found;
}

TEST(Recording, InterruptStopsFfmpegAndRemovesTheTemporaryFile) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg (scripts/deps/video.list)";
  std::string dir = TempDir();
  std::string video = dir + "/i.mp4";
  int status = 0;
  // The whole show would take far longer than the second before the interrupt.
  std::string out = RunCommand("(" + Binary + " --record " + video + " >/dev/null 2>&1 & p=$!; sleep 1.5; kill -INT $p; wait $p; echo $?)", &status);
  EXPECT_EQ(std::stoi(out), 130);
  EXPECT_FALSE(Exists(video));
  EXPECT_FALSE(TemporaryLeft(video));
  EXPECT_FALSE(ProcessMentions(video + ".tmp")) << "ffmpeg still runs";
}

// x264 writes the settings it used into the stream ("x264 - core ... options: cabac=1 ref=1
// ..."): the default, and the default with --x264's changes, both one ffmpeg and in pieces.
TEST(Recording, EncoderSettingsReachX264) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg (scripts/deps/video.list)";
  std::string dir = TempDir();
  const struct {
    const char* options;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"--jobs 1", {" cabac=1 ", " ref=1 ", " deblock=1:1:1 ", " bframes=2 ", " crf=20.0 ", " subme=0 "}, {}},
      {"--jobs 2 --x264 crf=30:ref=2:cabac=0", {" cabac=0 ", " ref=2 ", " deblock=1:1:1 ", " crf=30.0 "}, {" crf=20.0 "}},
      {"--jobs 1 --x264 preset=veryfast:tune=none:deblock=-1,2",
       {" deblock=1:-1:2 ", " subme=2 ", " ref=1 ", " bframes=3 ", " crf=20.0 "}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::string video = dir + "/settings.mp4";
    int status = 0;
    RunCommand(Binary + " --record " + video + " " + c.options + " --video-size 320x240 --stop-after-frames 300 "
               ">/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    std::vector<uint8_t> bytes = ReadFile(video);
    std::string file(bytes.begin(), bytes.end());
    size_t at = file.find("options: ");
    ASSERT_NE(at, std::string::npos) << "no x264 options in the stream";
    std::string options = file.substr(at + 8, file.find('\0', at) - at - 8) + " ";
    for (const char* text : c.present) EXPECT_NE(options.find(text), std::string::npos) << text << " in" << options;
    for (const char* text : c.absent) EXPECT_EQ(options.find(text), std::string::npos) << text << " in" << options;
    std::remove(video.c_str());
  }
}

}  // namespace
