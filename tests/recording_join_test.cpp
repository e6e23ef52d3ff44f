// A recording made in pieces, cut wherever their costs balance (inside scenes too), against one
// ffmpeg for the whole video: at lossless settings the same pictures frame by frame, every
// frame at n / 70 s, closed GOPs, and the sound where the WAV output has it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string Binary = PLONK_BINARY;

bool HaveFfmpeg() {
  int status = 0;
  RunCommand("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null", &status);
  return status == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each frame's MD5 of the decoded picture, in order.
std::vector<std::string> FrameSums(const std::string& video) {
  int status = 0;
  std::string out = RunCommand("ffmpeg -v error -i " + video + " -map 0:v -f framemd5 - | grep -v '^#' | "
                               "awk -F', *' '{print $NF}'", &status);
  return Lines(out);
}

// The sound as mono sums of its 16-bit stereo frames: a WAV's data, or a video's decoded AAC.
std::vector<int32_t> Mono(const std::vector<uint8_t>& bytes, size_t from) {
  std::vector<int32_t> mono;
  for (size_t at = from; at + 4 <= bytes.size(); at += 4) {
    int16_t left = int16_t(bytes[at] | bytes[at + 1] << 8), right = int16_t(bytes[at + 2] | bytes[at + 3] << 8);
    mono.push_back(int32_t(left) + right);
  }
  return mono;
}

// The shift of `b` against `a` (in sound frames) at which the two agree best over a second
// from `start`.
int BestLag(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t start) {
  int best = 0;
  double bestSum = -1e300;
  for (int lag = -1500; lag <= 1500; lag++) {
    double sum = 0;
    for (size_t i = start; i < start + 48000; i++) {
      int64_t j = int64_t(i) + lag;
      if (j >= 0 && j < int64_t(b.size()) && i < a.size()) sum += double(a[i]) * double(b[size_t(j)]);
    }
    if (sum > bestSum) {
      bestSum = sum;
      best = lag;
    }
  }
  return best;
}

TEST(RecordingJoin, PiecesCutAnywhereGiveTheWholeVideosFramesTimesAndSound) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/deps/video.list)";
  char pattern[] = "/tmp/plonk_join_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  const struct {
    const char* name;
    const char* stretch;
    const char* jobs;
    int frames;
  } cases[] = {
      // One scene of even cost: both cuts fall inside it.
      {"inside scene 27", "--start-at scene:27 --stop-at scene:28", "3", 448},
      // From the music's start over four scenes of different costs.
      {"from the start", "--stop-after-frames 800", "5", 801},
      // 24 pieces of 12 frames (171.43 ms each, in a scene of even cost): durations counted
      // in milliseconds would drift a whole frame by the end.
      {"24 short pieces", "--start-at scene:46 --stop-after-frames 288", "24", 288},
      // Too short for more than one piece, which ends at its last frame.
      {"eleven frames", "--stop-after-frames 10", "24", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // x264 at crf 0 is lossless: the pictures decode to the very same bytes either way.
    std::string common = std::string(" --x264 crf=0 --video-size 320x240 ") + c.stretch;
    std::string whole = dir + "/whole.mp4", pieces = dir + "/pieces.mp4", wav = dir + "/sound.wav";
    int status = 0;
    RunCommand(Binary + " --record " + whole + " --jobs 1 --wav " + wav + common + " >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    RunCommand(Binary + " --record " + pieces + " --jobs " + c.jobs + common + " >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);

    std::vector<std::string> want = FrameSums(whole), got = FrameSums(pieces);
    ASSERT_EQ(int(want.size()), c.frames);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[i], want[i]) << "frame " << i << " of the video";

    // Every frame n at exactly n / 70 s, in the order shown: pts * num / den = n / 70.
    std::string base = RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=time_base -of csv=p=0 " + pieces, &status);
    int64_t num = 0, den = 0;
    ASSERT_EQ(std::sscanf(base.c_str(), "%lld/%lld", (long long*)&num, (long long*)&den), 2) << base;
    std::vector<std::string> times = Lines(RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 " + pieces + " | sort -n", &status));
    ASSERT_EQ(int(times.size()), c.frames);
    for (int n = 0; n < c.frames; n++) ASSERT_EQ(std::stoll(times[size_t(n)]) * num * 70, n * den) << "frame " << n;

    // No piece's GOPs open (x264 notes its settings in the stream; without B-frames it leaves
    // the setting out).
    std::vector<uint8_t> bytes = ReadFile(pieces);
    std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(file.find("open_gop=1"), std::string::npos);

    // The sound: as long as the video, and where the WAV output has it, to the sound frame.
    RunCommand("ffmpeg -v error -i " + pieces + " -map 0:a -f s16le -ac 2 -ar 48000 " + dir + "/sound.raw", &status);
    ASSERT_EQ(status, 0);
    std::vector<int32_t> decoded = Mono(ReadFile(dir + "/sound.raw"), 0), track = Mono(ReadFile(wav), 44);
    // (decoded, the last AAC frame is whole, and one more follows)
    EXPECT_GE(decoded.size(), track.size());
    EXPECT_LE(decoded.size(), track.size() + 2048);
    if (track.size() > size_t(3 * 48000)) {
      EXPECT_EQ(BestLag(track, decoded, 2 * 48000 - 24000), 0);
      EXPECT_EQ(BestLag(track, decoded, track.size() - 60000), 0);
    }
    for (const std::string& path : {whole, pieces, wav, dir + "/sound.raw"}) std::remove(path.c_str());
  }
  rmdir(dir.c_str());
}

}  // namespace
