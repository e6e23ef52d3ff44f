// The frames a run presents, from the start asked for to the show's last (or the stop asked
// for): what the recording cuts into pieces and what the PNG frames are checked against.
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

// The first frame of a scene: the one after the frame at whose time the song reached its cue.
int64_t FirstFrameOfScene(int scene) {
  return scene <= 1 ? 0 : HostFrameAtOrAfter(SceneStartTicks(scene)) + 1;
}

// The frame the run starts with: 0 (the show's start), or the one --start-at seeks to.
static int64_t StartFrame(const ShowOptions& options) {
  if (options.startAt.kind == ShowPlaceKind::Scene) return FirstFrameOfScene(options.startAt.scene);
  if (options.startAt.kind == ShowPlaceKind::Seconds && options.startAt.ticks > 0)
    return HostFrameAtOrAfter(options.startAt.ticks);
  return 0;
}

int64_t StopAfterFramesFrame(const ShowOptions& options) {
  // From the show's start the first frame presented is frame 1; after a seek, the frame sought.
  int64_t first = StartFrame(options);
  return first > 0 ? first + options.stopAfterFrames - 1 : options.stopAfterFrames;
}

void ShowFrameSpan(const ShowOptions& options, int64_t* first, int64_t* last) {
  *first = StartFrame(options);
  *last = 0;
  int64_t end = SceneStartTicks(SceneCount + 1);
  if (end > 0) *last = HostFrameAtOrAfter(end);
  if (options.stopAt.kind == ShowPlaceKind::Scene) *last = FirstFrameOfScene(options.stopAt.scene) - 1;
  if (options.stopAt.kind == ShowPlaceKind::Seconds) *last = HostFrameAtOrAfter(options.stopAt.ticks);
  if (options.stopAfterFrames > 0) {
    int64_t stop = StopAfterFramesFrame(options);
    if (*last == 0 || stop < *last) *last = stop;
  }
  if (*last != 0 && *last < *first) *last = *first;
}
