// The host's own state: options from the command line, the clock, the emulated keyboard port,
// the sound's way out and the outputs of a headless run. Written by the hosts and the command
// line, read by the platform services; ResetHost puts all of it back to program start.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/audio.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/recording.h"
#include "platform/show_control.h"
#include "platform/x264_settings.h"

enum class HostKind : uint8_t { Headless, Window, Web };

constexpr int MaxFrameRanges = 256;
struct FrameRange {
  int64_t first, last;  // presented frame numbers, inclusive
};

struct HostOptions {
  HostKind kind = HostKind::Window;
  int fps = 70;                          // display refresh rate of the virtual clock
  const char* frameLogPath = nullptr;    // "-" for standard output
  const char* framesOutDir = nullptr;
  FrameRange frameRanges[MaxFrameRanges] = {};
  int frameRangeCount = 0;
  const char* tablesOutDir = nullptr;
  const char* wavPath = nullptr;         // "-" for standard output
  const char* modulePath = nullptr;
  const char* recordPath = nullptr;
  int videoWidth = 1600, videoHeight = 1200;  // every source pixel a 5x6 block
  X264Settings x264 = DefaultX264Settings;    // --x264: the video's encoder settings
  int64_t stopAfterFrames = 0;           // 0: play the whole show
  bool fullscreen = false;
  int scale = 0;                         // 0: the largest whole multiple that fits
  bool squarePixels = false;
  bool integerScale = false;             // the picture only at whole multiples of 320x240
  bool mute = false;
  int jobs = 0;                          // --jobs: stretches of a recording encoded side by side
                                         // (0: as many as there are processors)
  ShowPlace startAt = {};                // --start-at: where the show starts (Unset: the start)
  ShowPlace stopAt = {};                 // --stop-at: where it ends (Unset: with the show)
};

// Where the show's time comes from (clock.cpp).
enum class ClockSource : uint8_t {
  Virtual,     // headless: Host.timerTicks, moved by the retrace waits
  Monotonic,   // a window without sound: the system's monotonic clock since MusicStart
  HeardSound,  // the frame of the sound being heard now (the device, or the web page)
  Held,        // paused: the time of the frame held on screen
};

struct HostState {
  HostOptions options;
  int videoMode = VideoModeText;
  ClockSource clockSource = ClockSource::Virtual;
  int64_t timerTicks = 0;      // t: ticks since MusicStart on the virtual clock
  int64_t musicStartNs = 0;    // the monotonic clock at MusicStart
  int64_t presentedFrames = 0; // k of the last presented frame
  bool musicStarted = false;
  uint8_t scanCode = 0;        // the last key event, as the keyboard port shows it
  uint8_t pendingScanCode = 0; // a release that waits until the press before it was read
  bool scanCodeRead = true;    // the frame's test has read scanCode
  bool replaying = false;      // a seek replays the show: nothing presented, written or played
  bool paused = false;         // the viewer paused the show
  int64_t heldTicks = 0;       // the clock while paused
  // The viewer's requests for the runtime, oldest first: presses that come faster than the show
  // takes them (during a long jump) each count.
  ShowRequest requests[ShowRequestSlots] = {};
  int requestCount = 0;
  int scene = 1;               // the scene running, as the runtime last said
  int scenes = 0;              // how many the show has
  int64_t lastSeekNs = 0;      // the monotonic clock when the last seek ended (a live host)
  bool signOffToStderr = false;  // standard output carries an output stream
  bool printsNothing = false;    // a piece of a recording: the sign-off is the parent's
  int64_t expectedShowTicks = 0; // how long the show will run, for the video's progress line
  FILE* textLeftOnTerminal = nullptr;  // PrintText's last line, on a terminal and unfinished
  // Every Allocate request, for the start-up checks.
  uint32_t allocationCount = 0;
  uint64_t allocatedBytes = 0;
  uint32_t allocationSizes[64] = {};
};
extern HostState Host;

// The sound's way out (audio_out.cpp).
struct AudioOutputState {
  AudioOutputKind kind = AudioOutputKind::Silent;
  AudioCatchUpFunction catchUp = nullptr;  // the headless sound track's renderer
};
extern AudioOutputState AudioOutput;

constexpr int AudioPlaying = 0, AudioFading = 1, AudioFaded = 2;

// The live audio device (audio_sdl.cpp). The callback publishes when it came and how much was
// rendered before it as a sequence lock (odd while it writes); the intro reads without locks.
struct AudioDeviceState {
  uint32_t device = 0;  // the open device, 0 when closed
  AudioFillFunction fill = nullptr;
  uint32_t rate = 48000;
  uint32_t queuedFrames = 0;  // frames the device holds ahead of what is heard
  std::atomic<uint32_t> sequence{0};
  std::atomic<int64_t> callbackFrames{0};  // frames rendered before the latest callback
  std::atomic<int64_t> callbackNanos{0};   // when it came
  int64_t renderedFrames = 0;  // callback thread only (and the intro while the device is stopped)
  int64_t heardFloor = 0;      // intro thread only: the clock never runs back
  std::atomic<int> fade{0};    // AudioPlaying, AudioFading (asked for), AudioFaded (silent)
  uint32_t rampInLeft = 0;     // frames still to ramp in after a resume (callback thread)
  bool held = false;           // stopped by AudioDeviceHold (intro thread)
};
extern AudioDeviceState AudioDevice;

// The video encoder (video_encoder.cpp): ffmpeg as a child process fed through two pipes.
constexpr size_t VideoAudioRingBytes = size_t(1) << 24;  // 87 s of sound track
struct VideoEncoderState {
  pid_t child = 0;
  int videoFd = -1, audioFd = -1;
  int logFd = -1;                 // ffmpeg's messages, in an unnamed temporary file
  uint8_t* audio = nullptr;       // ring of sound track bytes not yet taken by ffmpeg (kept for the run)
  size_t audioHead = 0, audioTail = 0;  // written, taken (both count all bytes so far)
  bool failed = false;
  bool exited = false;            // ffmpeg ended on its own before it was told to
  int exitStatus = 0;
  char failure[256] = {};         // why it could not be started, one line
};
extern VideoEncoderState VideoEncoder;

// The frame log's hashing (frame_log_hasher.cpp): the show's thread copies each presented frame
// into a slot of a ring of batches; a second thread hashes each full batch as independent
// chains in one pass; the show's thread takes the hashes back in order. The counters only grow;
// each is written by one thread.
constexpr int FrameHashBatch = 16;
constexpr int FrameHashBatches = 4;
constexpr size_t FrameHashSlotBytes = size_t(ScreenBytes) + sizeof(Dac::levels);
struct FrameHasherState {
  uint8_t* slots = nullptr;  // FrameHashBatches * FrameHashBatch frames: video memory, then levels
  int64_t numbers[FrameHashBatches][FrameHashBatch];  // the frames' numbers
  uint64_t hashes[FrameHashBatches][FrameHashBatch];  // written by the hashing thread
  uint64_t copied = 0;                 // frames copied in (show's thread)
  uint64_t taken = 0;                  // batches whose hashes were taken back (show's thread)
  std::atomic<uint32_t> published{0};  // full batches handed over (show's thread)
  std::atomic<uint32_t> hashed{0};     // batches hashed (hashing thread)
  std::atomic<uint32_t> wake{0};       // changed for each batch handed over and for the stop
  std::atomic<uint32_t> stopping{0};
  std::atomic<uint32_t> stopped{0};    // the hashing thread has ended
  bool threaded = false;               // false: batches are hashed on the show's thread
  void (*line)(int64_t frame, uint64_t hash) = nullptr;  // where the hashes go
};
extern FrameHasherState FrameHasher;

// What a headless run writes (headless_outputs.cpp).
constexpr size_t FrameLogBufferBytes = 1 << 16;
// Who makes the video: this process alone, child processes whose pieces this one joins, or
// this process as one of those children.
enum class VideoRole : uint8_t { Whole, Joined, Piece };
struct HeadlessOutputState {
  OutputFile frameLog;
  bool frameLogOpen = false;
  char frameLogBuffer[FrameLogBufferBytes];
  size_t frameLogUsed = 0;
  bool pngOpen = false;           // --frames-out: the selected frames as PNG files
  OutputFile wav;
  bool wavOpen = false;
  uint64_t wavFrames = 0;
  OutputFile video;
  bool videoOpen = false;
  VideoRole role = VideoRole::Whole;
  uint8_t* videoFrame = nullptr;  // RGB of the picture being sent (kept for the process)
  int64_t videoFrames = 0;        // frames sent to the encoder
  int64_t videoSoundFrames = 0;   // the video's sound frames, to ffmpeg or kept for the join
  int64_t lastVideoFrame = -1;    // the show's frame number of the last one sent
  int64_t firstVideoFrame = 0;    // the show's frame number of the video's first (0, or a seek's)
  int64_t stopFrame = 0;          // the run ends with this frame (0: with the show)
  bool terminal = false;          // the progress line goes to a terminal
  bool progressShowing = false;   // a progress line stands unfinished on the terminal
  int64_t startedNs = 0, lastReportNs = 0;
  int reportsPrinted = 0;
};
extern HeadlessOutputState HeadlessOutputs;

// A recording made in pieces (video_pieces.cpp): stretches of the show recorded side by side by
// child processes of ours, each with its own ffmpeg, then joined without encoding them again,
// with the sound encoded once.
constexpr int MaxVideoPieces = MaxRecordingPieces;
// What a child tells the parent, in memory they share: the frames it has sent so far, and why
// it failed (read once it has exited).
struct VideoPieceReport {
  volatile int64_t framesSent;
  char failure[256];
};
struct VideoPiecesState {
  int count = 0;
  int index = -1;                        // in a child: the piece it records
  VideoPiece pieces[MaxVideoPieces] = {};
  pid_t children[MaxVideoPieces] = {};
  bool ended[MaxVideoPieces] = {};
  OutputFile files[MaxVideoPieces];
  OutputFile sound;                      // the sound track, encoded by its own ffmpeg
  bool soundStarted = false;             // that ffmpeg runs (this process's VideoEncoder)
  OutputFile list;                       // the pieces, as ffmpeg's concat list
  VideoPieceReport* reports = nullptr;   // one a piece, shared with the children
  char failure[OutputReasonBytes] = {};  // why the pieces failed, one line
};
extern VideoPiecesState VideoPieces;

// Tests replace the process exit with a handler of their own (which must not return).
using ExitHandler = void (*)(int status);
extern ExitHandler ExitProgramHandler;

// Puts the host back to its state at program start, keeping the options.
void ResetHost();
