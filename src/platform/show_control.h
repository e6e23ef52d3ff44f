// What a viewer asks of the show (pause, a jump, a frame step) and the host's side of a seek:
// the host turns keys into requests, the runtime takes them between frames and replays the
// show up to the place asked for while the host presents, writes and plays nothing.
#pragma once
#include <cstdint>

enum class ShowRequest : uint8_t {
  Nothing,
  NextScene,      // the start of the next scene
  PreviousScene,  // the start of this scene, or of the one before in a scene's first second
  Forward,        // ten seconds on
  Back,           // ten seconds back
  Start,          // the start of the show
  Step,           // while paused: one frame on
  Resume,         // the end of a pause: on from the frame held
};

// A place in the show given on the command line: a scene's start or a time from the music's start.
enum class ShowPlaceKind : uint8_t { Unset, Scene, Seconds };
struct ShowPlace {
  ShowPlaceKind kind;
  uint8_t reserved[3];
  int32_t scene;      // 1..47
  int64_t ticks;      // timer ticks since the music's start
};

// Requests wait in the order asked, up to this many; past that the latest replaces the last.
constexpr int ShowRequestSlots = 8;
// A request from the viewer, for the runtime to take between frames.
void HostAskRequest(ShowRequest request);
// Whether a request waits.
bool HostRequestWaiting();
// The oldest request waiting, taken; ShowRequest::Nothing when there is none.
ShowRequest HostTakeRequest();
// The runtime tells the host where the show is (the scene running, 1..scenes), for the title
// and the names of screenshots.
void HostNoteScene(int scene, int scenes);
// Whether the viewer has paused the show (the host then holds the picture and the sound).
bool HostPaused();
// Pause: the clock stops at its reading, the sound ramps out. Resume: a request to go on from
// the frame held (a seek there, which brings the sound back in).
void HostPause();
void HostResume();
// The timer time of frame k on the replay's clock (the headless clock's retraces).
int64_t HostRetraceTime(int64_t k);
// The first frame on that clock whose retrace ends at or after timer time t (1 at least).
int64_t HostFrameAtOrAfter(int64_t timerTicks);
// Replay mode: the clock is virtual from the music's start, WaitRetrace presents nothing and
// moves it to the next retrace, the keyboard port reads 0, no output is written and the live
// sound device is stopped.
void HostBeginReplay();
// Live again with frame `frame` of the replay clock next: a headless clock stands at the retrace
// before it (its outputs start with that frame), a live clock goes on from its time (the sound
// from there too, the renderer having rendered up to it), the sound ramping in.
void HostEndReplay(int64_t frame);
// A key event as the keyboard port shows it (set-1 scan code, bit 7 for a release). A release
// that comes before the frame's test has read the press waits until it has, so that a tap
// shorter than a frame still counts.
void HostKeyEvent(uint8_t scanCode);
