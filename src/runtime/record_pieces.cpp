// --record in pieces: the frames to record cut into stretches of about equal encoding cost, one
// child process for each, which seeks exactly to the stretch's first frame (any frame) and
// records to its last; the parent meanwhile plays the show for the sound and then joins the
// pieces.
#include "platform/platform.h"
#include "platform/recording.h"
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

namespace {

// What x264 spends on a frame of each scene, relative to the show's mean frame (100): measured
// once, scene by scene, with the default settings at 1440x1080 (bench/encoder_settings.sh -f
// scenes). Flat black scenes cost half the mean, the detailed warps and tunnels up to 1.4 times.
constexpr uint8_t SceneCost[SceneCount] = {
    48,  47,  49,  57,  55,  115, 108, 100, 97,  44,  107, 95,  103, 105, 115, 96,
    110, 140, 54,  77,  85,  74,  77,  71,  118, 127, 139, 98,  99,  89,  86,  116,
    108, 40,  37,  97,  115, 123, 136, 126, 129, 131, 128, 119, 103, 118, 114,
};

// The fewest frames worth a piece (each starts an ffmpeg of its own and seeks); also keeps the
// first piece past frame 0, whose own last frame could not be told from "no last frame".
constexpr int64_t MinPieceFrames = 8;

// A child's stretch: from an exact seek to its first frame on to its last, where the host ends
// the run.
void PlayPiece(const VideoPiece& piece) {
  if (piece.first > 0) SeekShow(piece.first, 0);
  RunTimeline();
}

// One scene's share of the frames recorded, first..last (empty when first > last).
struct Stretch {
  int64_t first, last;
  double cost;  // of each frame
};

}  // namespace

void RecordInPieces(const ShowOptions& options) {
  int jobs = HostRecordingPieces();
  if (jobs == 0) return;
  // The frames recorded: from the start asked for to the show's last frame.
  int64_t first = 0, last = 0;
  ShowFrameSpan(options, &first, &last);
  if (last < first) last = first;
  // Each scene's frames within the stretch, and what they cost together. A scene the song
  // never reaches has none.
  Stretch scenes[SceneCount];
  double total = 0;
  for (int s = 1; s <= SceneCount; s++) {
    int64_t from = s == 1 || SceneStartTicks(s) > 0 ? FirstFrameOfScene(s) : last + 1;
    int64_t to = s == SceneCount || SceneStartTicks(s + 1) == 0 ? last : FirstFrameOfScene(s + 1) - 1;
    Stretch& scene = scenes[s - 1];
    scene = {from > first ? from : first, to < last ? to : last, double(SceneCost[s - 1])};
    if (scene.first <= scene.last) total += double(scene.last - scene.first + 1) * scene.cost;
  }
  int64_t most = (last + 1 - first) / MinPieceFrames;
  int pieces = most < 1 ? 1 : most < jobs ? int(most) : jobs;
  // Boundary j where the cost of the frames before it first reaches j / pieces of the whole,
  // anywhere in a scene; each piece keeps at least one frame.
  int64_t bounds[MaxRecordingPieces + 1];
  bounds[0] = first;
  int s = 0;
  double before = 0;  // the cost of scenes[0..s - 1]
  for (int j = 1; j < pieces; j++) {
    double target = total * j / pieces;
    while (s < SceneCount - 1 &&
           (scenes[s].first > scenes[s].last ||
            before + double(scenes[s].last - scenes[s].first + 1) * scenes[s].cost < target)) {
      if (scenes[s].first <= scenes[s].last) before += double(scenes[s].last - scenes[s].first + 1) * scenes[s].cost;
      s++;
    }
    int64_t bound = scenes[s].first + int64_t((target - before) / scenes[s].cost + 0.5);
    if (bound <= bounds[j - 1]) bound = bounds[j - 1] + 1;
    if (bound > last + 1 - (pieces - j)) bound = last + 1 - (pieces - j);
    bounds[j] = bound;
  }
  bounds[pieces] = last + 1;
  HostRecordInPieces(bounds, pieces, PlayPiece);
}
