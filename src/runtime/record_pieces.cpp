// --record in pieces: the frames to record cut at scene starts into stretches of about equal
// length, one child process for each, which seeks exactly to the stretch's first frame and
// records to its last; the parent then plays the show for the sound and joins the pieces.
#include "platform/platform.h"
#include "platform/recording.h"
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

namespace {

// A child's stretch: from an exact seek to its first frame on to its last, where the host ends
// the run.
void PlayPiece(const VideoPiece& piece) {
  if (piece.first > 0) SeekShow(piece.first, 0);
  RunTimeline();
}

}  // namespace

void RecordInPieces(const ShowOptions& options) {
  int jobs = HostRecordingPieces();
  if (jobs == 0) return;
  // The frames recorded: from the start asked for to the show's last frame.
  int64_t first = 0, last = 0;
  ShowFrameSpan(options, &first, &last);
  if (last < first) last = first;
  // The scene starts inside the stretch, the places it may be cut.
  int64_t cuts[SceneCount];
  int cutCount = 0;
  for (int s = 2; s <= SceneCount; s++) {
    int64_t frame = FirstFrameOfScene(s);
    if (SceneStartTicks(s) > 0 && frame > first && frame <= last) cuts[cutCount++] = frame;
  }
  int pieces = jobs < cutCount + 1 ? jobs : cutCount + 1;
  // Each boundary at the cut nearest its even share, after the one before and leaving a cut for
  // each boundary still to come.
  int64_t bounds[SceneCount + 2];
  bounds[0] = first;
  int next = 0;
  for (int j = 1; j < pieces; j++) {
    int64_t target = first + (last + 1 - first) * j / pieces;
    int best = next;
    for (int c = next; c <= cutCount - (pieces - j); c++) {
      int64_t distance = cuts[c] > target ? cuts[c] - target : target - cuts[c];
      int64_t bestDistance = cuts[best] > target ? cuts[best] - target : target - cuts[best];
      if (distance < bestDistance) best = c;
    }
    bounds[j] = cuts[best];
    next = best + 1;
  }
  bounds[pieces] = last + 1;
  HostRecordInPieces(bounds, pieces, PlayPiece);
}
