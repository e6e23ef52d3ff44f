// Exact seeking: the show is put back to its start (the tables stay) and replayed frame by
// frame, with every music tick and the card's mix, presenting, writing and playing nothing,
// until it stands where it was asked to: then it is what an unbroken run is at that place. The
// viewer's requests (a scene on or back, ten seconds, a frame step, the end of a pause) become
// seeks here, between frames.
#include "music/music.h"
#include "platform/platform.h"
#include "platform/show_control.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

SeekState Seek;

void SeekShow(int64_t frame, int scene) {
  // A scene the song never reaches (a --module tune that ends or loops before it) would be
  // replayed towards for ever: the show stays where it is.
  if (scene > 1 && SceneStartTicks(scene) == 0) return;
  HostBeginReplay();  // the live sound stops first: nothing plays the song while it goes back
  RestoreShowStart();
  int64_t k = 1;
  while (Timeline.scene < SceneCount) {
    bool there = scene > 0 ? Timeline.scene >= scene - 1 && !Timeline.setUpDone : k >= frame;
    if (there) break;
    MusicReplayUntil(HostRetraceTime(k));
    // Only the frame the next one presents is drawn: the one before the frame asked for, or the
    // last of the scene before the one asked for (its cue passed at this frame's time).
    bool last = scene > 0 ? Timeline.scene == scene - 2 && TimelineSceneOver(MusicPositionAt(HostRetraceTime(k)))
                          : k == frame - 1;
    Seek.skipDrawing = !last;
    bool more = TimelineFrame();
    Seek.skipDrawing = false;
    if (!more) break;
    k++;
  }
  // The sound up to where frame k is shown: it goes on from there.
  MusicReplayUntil(HostRetraceTime(k));
  HostEndReplay(k);
  Seek.sceneShown = -1;
}

namespace {
constexpr int64_t TenSeconds = 10 * TimerHz;

int64_t Now() { return HostTimerTicks(); }
}  // namespace

void FollowRequest(ShowRequest request) {
  int current = Timeline.scene + 1;  // 1..47
  switch (request) {
    case ShowRequest::Nothing: return;
    case ShowRequest::NextScene:
      if (current < SceneCount) SeekShow(0, current + 1);
      return;
    case ShowRequest::PreviousScene: {
      bool justBegun = Now() - Seek.sceneStartedTicks < TimerHz;
      SeekShow(0, justBegun && current > 1 ? current - 1 : current);
      return;
    }
    case ShowRequest::Forward: SeekShow(HostFrameAtOrAfter(Now() + TenSeconds), 0); return;
    case ShowRequest::Back: SeekShow(HostFrameAtOrAfter(Now() > TenSeconds ? Now() - TenSeconds : 0), 0); return;
    case ShowRequest::Start: SeekShow(0, 1); return;
    case ShowRequest::Step: SeekShow(HostFrameAtOrAfter(Now()) + 1, 0); return;
    case ShowRequest::Resume: SeekShow(HostFrameAtOrAfter(Now()), 0); return;
  }
}

void NoteFrameStart() {
  if (Seek.sceneShown != Timeline.scene) {
    Seek.sceneShown = Timeline.scene;
    Seek.sceneStartedTicks = Now();
  }
  HostNoteScene(Timeline.scene + 1, SceneCount);
}
