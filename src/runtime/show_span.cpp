// The frames a run presents, from the start asked for to the show's last (or the stop asked
// for): what the recording cuts into pieces and what the PNG frames are checked against.
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

// The first frame of a scene: the one after the frame at whose time the song reached its cue.
int64_t FirstFrameOfScene(int scene) {
  return scene <= 1 ? 0 : HostFrameAtOrAfter(SceneStartTicks(scene)) + 1;
}

void ShowFrameSpan(const ShowOptions& options, int64_t* first, int64_t* last) {
  *first = 0;
  *last = 0;
  if (options.startAt.kind == ShowPlaceKind::Scene) *first = FirstFrameOfScene(options.startAt.scene);
  if (options.startAt.kind == ShowPlaceKind::Seconds && options.startAt.ticks > 0)
    *first = HostFrameAtOrAfter(options.startAt.ticks);
  int64_t end = SceneStartTicks(SceneCount + 1);
  if (end > 0) *last = HostFrameAtOrAfter(end);
  if (options.stopAt.kind == ShowPlaceKind::Scene) *last = FirstFrameOfScene(options.stopAt.scene) - 1;
  if (options.stopAt.kind == ShowPlaceKind::Seconds) *last = HostFrameAtOrAfter(options.stopAt.ticks);
  if (options.stopAfterFrames > 0 && (*last == 0 || options.stopAfterFrames < *last)) *last = options.stopAfterFrames;
  if (*last != 0 && *last < *first) *last = *first;
}
