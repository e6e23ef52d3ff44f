// The intro's entry and end, the buffer table, the frame step with its clock, and the timeline.
// The step clock is written only by FrameStep; the timeline and one scene read it. The timeline's
// place is written only by TimelineFrame.
#pragma once
#include <cstdint>

#include "platform/show_control.h"

constexpr int32_t TimeStepUnits = 1024;  // one time step: 1,024 units of 16 timer ticks

struct StepClockState {
  int32_t mark = 0;         // timer reading (16-tick units) up to which steps are counted
  uint32_t frameSteps = 0;  // time steps counted by the latest FrameStep
  int32_t stepCount = 0;    // time steps since the music started
};
static_assert(sizeof(StepClockState) == 12);
extern StepClockState StepClock;
extern uint8_t* MusicWorkArea;
extern const char SignOffText[];

// The timeline's place in the scene table.
struct TimelineState {
  const uint8_t* savedTexture = nullptr;  // Effects.currentTexture as the fire scene found it
  int32_t scene = 0;                      // index of the running scene (scene n at n - 1)
  bool setUpDone = false;                 // the running scene's set-up has run
  uint8_t reserved[3] = {};
};
extern TimelineState Timeline;

// What the show does with a buffer once it plays.
enum class BufferUse : uint8_t {
  Read,     // filled at start-up, only read while the show plays
  Changed,  // changed while the show plays: the show's start keeps a copy for seeking
  Music,    // the player's work area: changed while playing, put back by MusicRestart
};

// One buffer of the start-up table.
struct BufferSlot {
  const char* name;
  uint32_t bytes;
  void** target;
  BufferUse use;
};
constexpr int BufferCount = 28;
extern const BufferSlot BufferTable[BufferCount];

// What the intro takes from the command line, handed over by main.
struct ShowOptions {
  const char* modulePath = nullptr;    // another tune (.mxm or .xm); nullptr: the built-in one
  const char* tablesOutDir = nullptr;  // write the precalculated tables here and exit
  bool hasViewer = false;              // a window: Escape can end a song that never ends
  int64_t stopAfterFrames = 0;         // the run ends after this many frames (0: with the show)
  bool measureShowLength = false;      // the host wants the show's length (a progress line)
  bool checkFrameSpan = false;         // the host checks the frames it writes (HostExpectFrames)
  ShowPlace startAt = {};              // where the show starts (kind Unset: at its start)
  ShowPlace stopAt = {};               // where it ends (kind Unset: with the last scene)
};

// The frames the run presents: *first is the first (0: from the start, whose first frame is 1),
// *last the last (0: unknown, a song that never reaches the last cue); ends asked for included.
void ShowFrameSpan(const ShowOptions& options, int64_t* first, int64_t* last);
// The show's frame number with which --stop-after-frames N ends the run: N frames presented from
// where it starts.
int64_t StopAfterFramesFrame(const ShowOptions& options);
// The first frame of scene n (0 for the first scene).
int64_t FirstFrameOfScene(int scene);

void AllocateBuffers();
// Runs the start-up sequence, then the timeline; ends through Shutdown.
[[noreturn]] void StartIntro(const char* const* environment, const ShowOptions& options);
// The start-up sequence in two halves, for hosts that drive the show themselves (the web page
// prepares while the page loads and starts on a click): buffers and precalculation, then the
// display mode and the music.
void PrepareIntro();
void StartShow(const char* const* environment);
// The precalculation steps of the start-up sequence, from the palettes to the objects.
void Precalculate();
// Writes the precalculated tables as raw files into `directory`, all put in place together; false
// on any failure, with the first one's line in `reason` (OutputReasonBytes), every file there as
// it was.
bool WriteTables(const char* directory, char* reason);
[[noreturn]] void Shutdown();
void FrameStep();
// The clock stage of FrameStep: whole time steps elapsed on the player's timer reading.
void CountTimeSteps(int32_t timerTicks);
// Plays the scenes, then Shutdown.
[[noreturn]] void RunTimeline();
// One frame of the show: the running scene's set-up when it starts, its drawing work,
// FrameStep, the end-cue check. False once the last scene is over (Shutdown is the caller's).
bool TimelineFrame();
// Whether the running scene is over once the song stands at `position` (its end cue reached).
bool TimelineSceneOver(uint16_t position);
void ResetTimelineState();
// Back to the values at program start (the buffers stay allocated).
void ResetRuntimeState();
// Seeking (seek.cpp, show_start.cpp). SaveShowStart keeps the state start-up leaves (called once
// the music has started; a start it cannot keep ends the program); RestoreShowStart puts it back,
// the song at its start too. Seeks replay the show from there.
void SaveShowStart();
void RestoreShowStart();
// Puts the show where an unbroken run on the replay clock stands before frame `frame` is drawn,
// or (scene 1..47) before the first frame of that scene; the next frame then goes on from there.
void SeekShow(int64_t frame, int scene);
// When the song reaches the cue that starts scene 1..47 (0 for the first; SceneCount + 1: the
// show's end), in timer ticks since MusicStart.
int64_t SceneStartTicks(int scene);
// --record in pieces (--jobs): the child processes that record the stretches, started from here
// once the music has started; returns in the parent only.
void RecordInPieces(const ShowOptions& options);
// A viewer's request turned into a seek (nothing for ShowRequest::Nothing).
void FollowRequest(ShowRequest request);
// Before each frame: notes the scene running and when it began.
void NoteFrameStart();
struct SeekState {
  bool skipDrawing = false;        // a replayed frame nobody sees: only what feeds the state runs
  int sceneShown = -1;             // Timeline.scene of the last frame (-1 after a seek)
  int64_t sceneStartedTicks = 0;   // the clock at that scene's first frame
  int stopScene = 0;               // --stop-at scene:N: the show ends before its first frame
  int64_t stopTicks = 0;           // --stop-at TIME: it ends with the first frame at or after it
};
extern SeekState Seek;  // written by NoteFrameStart and SeekShow, read by FollowRequest

// The program's icon (icon.cpp): `size` x `size` colour indices of the fire palette, and the
// same as ARGB (1..256 a side) for the window host, which draws nothing of the show's own.
// Both need the precalculated tables.
void DrawIcon(uint8_t* indices, int size);
void PaintWindowIcon(uint32_t* argb, int size);
