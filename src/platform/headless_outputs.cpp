// The headless outputs' life in one place: OpenHeadlessOutputs before the show, the per-frame and
// per-sound writes while it runs, FinishHeadlessOutputs at exit, FailHeadlessRun for any failure.
// The encoders (wav_encoder, video_encoder, png_writer) only encode; targets, temporaries and
// failures are handled here.
#include "platform/headless_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frame_hash.h"
#include "platform/frame_log_hasher.h"
#include "platform/host.h"
#include "platform/output_file.h"
#include "platform/output_names.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/video_encoder.h"
#include "platform/video_pieces.h"
#include "platform/wav_encoder.h"

namespace {

HeadlessOutputState& O = HeadlessOutputs;
constexpr size_t VideoFrameBytes = size_t(ScreenBytes) * 3;

// ---- frame log ----

void FlushFrameLog() {
  if (O.frameLogUsed == 0) return;
  if (!WriteOutputFile(O.frameLog, O.frameLogBuffer, O.frameLogUsed)) FailHeadlessRun(O.frameLog.reason);
  O.frameLogUsed = 0;
}

void AddFrameLogLine(const char* line, size_t length) {
  if (O.frameLogUsed + length > sizeof O.frameLogBuffer) FlushFrameLog();
  std::memcpy(O.frameLogBuffer + O.frameLogUsed, line, length);
  O.frameLogUsed += length;
}

void AddFrameLogLine(int64_t frame, uint64_t hash) {
  char line[64];
  int length = std::snprintf(line, sizeof line, "frame %" PRId64 " %016" PRIx64 "\n", frame, hash);
  AddFrameLogLine(line, size_t(length));
}

// ---- PNG frames ----

bool FrameSelected(int64_t frame) {
  if (Host.options.frameRangeCount == 0) return true;
  for (int i = 0; i < Host.options.frameRangeCount; i++) {
    const FrameRange& range = Host.options.frameRanges[i];
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

// ---- video and its progress line ----

// The video's frames: frame 0 (the black screen at the music's start) to the show's last.
int64_t ExpectedVideoFrames() {
  int64_t last = 0;
  if (Host.expectedShowTicks > 0)
    last = (Host.expectedShowTicks * Host.options.fps + TimerHz - 1) / TimerHz;
  if (O.stopFrame > 0 && (last == 0 || O.stopFrame < last)) last = O.stopFrame;
  return last + 1 - O.firstVideoFrame;
}

void FormatTime(double seconds, char* text, size_t size) {
  long whole = long(seconds + 0.5);
  std::snprintf(text, size, "%ld:%02ld", whole / 60, whole % 60);
}

// On a terminal the progress line is rewritten in place; a line said after it starts afresh.
void EndProgressLine() {
  if (O.progressShowing) std::fputc('\n', stderr);
  O.progressShowing = false;
}

void ReportProgress(bool last) {
  if (O.role == VideoRole::Piece) return;  // the parent reports for all
  int64_t now = MonotonicNanoseconds();
  double sinceLast = double(now - O.lastReportNs) / 1e9;
  if (!last) {
    if (O.terminal ? sinceLast < 0.25 : sinceLast < 30) return;
    if (!O.terminal && O.reportsPrinted >= 8) return;
  }
  O.lastReportNs = now;
  O.reportsPrinted++;
  double elapsed = double(now - O.startedNs) / 1e9;
  bool joined = O.role == VideoRole::Joined;
  int64_t expected = joined ? PiecesFramesExpected() : ExpectedVideoFrames();
  int64_t done = joined ? PiecesFramesDone() : O.videoFrames;
  double speed = elapsed > 0 ? double(done) / Host.options.fps / elapsed : 0;
  if (done > expected) done = expected;  // a song longer than measured
  char left[32] = "?";
  if (speed > 0) FormatTime(double(expected - done) / Host.options.fps / speed, left, sizeof left);
  std::fprintf(stderr, "%srecording %s: %3d%%  %lld/%lld frames  %.1fx real time  %s left%s",
               O.terminal ? "\r\033[K" : "", O.video.target, int(double(done) * 100 / double(expected)),
               (long long)done, (long long)expected, speed, left, O.terminal ? "" : "\n");
  std::fflush(stderr);
  O.progressShowing = O.terminal;
}

// The picture video memory and the colour table hold, as 320x200 RGB.
void ConvertFrame() {
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = ExpandColourLevel(ColourTable.levels[i]);
  for (int p = 0; p < ScreenBytes; p++) std::memcpy(O.videoFrame + 3 * p, rgb + 3 * VgaMemory[p], 3);
}

[[noreturn]] void VideoFailed() {
  StopVideoEncoder();
  EndProgressLine();
  PrintVideoEncoderLog();
  FailHeadlessRun("ffmpeg stopped while recording; no video written");
}

void SendVideoFrame() {
  if (!EncodeVideoFrame(O.videoFrame)) VideoFailed();
  O.videoFrames++;
}

// The sign-off line ends without a line break in a file (on a terminal the exit adds one); the
// summary starts its own line after it when both go to the same file.
bool SignOffSharesStderr() {
  struct stat out, err;
  if (isatty(1) || fstat(1, &out) != 0 || fstat(2, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// The sound frames the video needs: to the end of the last frame's display.
int64_t VideoSoundFramesWanted() {
  int64_t videoTicks = (O.lastVideoFrame + 1) * TimerHz / Host.options.fps;
  int64_t firstTicks = O.firstVideoFrame * TimerHz / Host.options.fps;  // a clip from --start-at
  return AudioFrameAt(videoTicks, AudioFileRate) - AudioFrameAt(firstTicks, AudioFileRate);
}

// The video's sound: to the video's ffmpeg, or to the sound's own beside the pieces.
bool WriteVideoSound(const int16_t* frames, uint32_t count) {
  bool ok = O.role == VideoRole::Joined ? WritePiecesSound(frames, count) : EncodeVideoSound(frames, count);
  if (ok) O.videoSoundFrames += count;
  return ok;
}

[[noreturn]] void VideoSoundFailed() {
  if (O.role == VideoRole::Joined) FailHeadlessRun(VideoPieces.failure);
  VideoFailed();
}

// The video's sound runs to the end of the last frame's display, in silence after the music.
bool PadVideoSound() { return WriteSilence(VideoSoundFramesWanted() - O.videoSoundFrames, WriteVideoSound); }

bool FinishVideo() {
  if (O.role == VideoRole::Piece) return FinishVideoEncoder();  // a piece has no sound
  return PadVideoSound() && FinishVideoEncoder();
}

// The RGB picture sent to ffmpeg: allocated at the first recording, then kept across resets.
void KeepVideoFrame() {
  if (!O.videoFrame) O.videoFrame = static_cast<uint8_t*>(std::calloc(VideoFrameBytes, 1));
  if (!O.videoFrame) FailHeadlessRun("out of memory for the recording");
}

void OpenVideo() {
  if (!ReserveOutputTemporary(O.video, Host.options.recordPath, "the video")) FailHeadlessRun(O.video.reason);
  if (O.video.straight) {
    // An MP4 file is rewritten at its end (+faststart): a device or FIFO cannot take it.
    char reason[OutputReasonBytes];
    std::snprintf(reason, sizeof reason, "cannot write the video to %.*s: an MP4 file needs a regular file",
                  OutputPathBytes - 1, O.video.target);
    FailHeadlessRun(reason);
  }
  O.videoOpen = true;
  if (HostRecordingPieces() > 0) {
    // The children encode the pieces; this process encodes the sound for the join.
    O.role = VideoRole::Joined;
    if (!FindVideoEncoder()) FailHeadlessRun(VideoEncoderFailure());
    if (!OpenVideoPieces(Host.options.recordPath)) FailHeadlessRun(VideoPieces.failure);
  } else {
    KeepVideoFrame();
    VideoSettings settings = {Host.options.fps, Host.options.videoWidth, Host.options.videoHeight, AudioFileRate};
    if (!StartVideoEncoder(O.video.temporary, settings)) FailHeadlessRun(VideoEncoderFailure());
  }
  O.terminal = isatty(2) != 0;
  O.startedNs = O.lastReportNs = MonotonicNanoseconds();
  // On a terminal the progress line is showing: the message starts a line of its own.
  SetOutputSignalMessage(O.terminal ? "\nplonkworthy: recording stopped; no video written\n"
                                    : "plonkworthy: recording stopped; no video written\n");
}

void ReportAll() { ReportProgress(false); }

// The video at the end: a piece leaves its file to the parent; a recording in pieces waits for
// them and joins them; a single encoding finishes. The finished file is renamed into place.
bool FinishVideoOutput(bool ok) {
  O.videoOpen = false;
  bool encoded = false;
  switch (O.role) {
    case VideoRole::Piece:
      // The video target is the parent's: only the piece is finished, or stopped.
      if (ok && FinishVideo()) {
        KeepPieceForParent();
        return true;
      }
      StopVideoEncoder();
      if (ok) {
        PrintVideoEncoderLog();
        NotePieceFailure("ffmpeg could not finish the piece");
      }
      return false;
    case VideoRole::Joined:
      if (ok) {
        encoded = JoinVideoPieces(O.video.temporary);
      } else {
        AbandonVideoPieces();
      }
      break;
    case VideoRole::Whole:
      encoded = ok && FinishVideo();
      if (!encoded) {
        StopVideoEncoder();
        if (ok) {
          EndProgressLine();
          PrintVideoEncoderLog();
        }
      }
      break;
  }
  if (encoded) return true;
  if (ok) std::fprintf(stderr, "plonkworthy: cannot write the video %s\n", O.video.target);
  AbandonOutputFile(O.video);
  return false;
}

// The video, complete, put in place with the run's other outputs, and the sign-off line.
bool PlaceVideoOutput() {
  if (PlaceOutputFile(O.video)) {
    double elapsed = double(MonotonicNanoseconds() - O.startedNs) / 1e9;
    double shown = double(O.videoFrames) / Host.options.fps;
    char took[32];
    FormatTime(elapsed, took, sizeof took);
    std::fprintf(stderr, "%srecorded %s: %lld frames, %.1f s of show in %s (%.1fx real time)\n",
                 SignOffSharesStderr() ? "\n" : "", O.video.target, (long long)O.videoFrames, shown, took,
                 elapsed > 0 ? shown / elapsed : 0);
    return true;
  }
  std::fprintf(stderr, "plonkworthy: %s\n", O.video.reason);
  return false;
}

}  // namespace

void BeginPieceOutputs(const VideoPiece& piece, const char* path) {
  // What the parent writes stays the parent's: closed here, never finished or removed.
  if (O.frameLogOpen && O.frameLog.fd > 2) close(O.frameLog.fd);
  if (O.wavOpen && O.wav.fd > 2) close(O.wav.fd);
  O.frameLogOpen = O.wavOpen = O.pngOpen = false;
  O.role = VideoRole::Piece;
  O.stopFrame = piece.last;
  KeepVideoFrame();
  VideoSettings settings = {Host.options.fps, Host.options.videoWidth, Host.options.videoHeight, 0};
  settings.threads = PieceEncoderThreads();
  if (!StartVideoEncoder(path, settings)) FailHeadlessRun(VideoEncoderFailure());
}

void BeginHeadlessOutputsAt(int64_t frame) {
  O.lastVideoFrame = frame - 1;  // the video starts with this frame
  O.firstVideoFrame = frame;
}

int64_t HeadlessStopFrame() { return O.stopFrame; }

void HostStopAtFrame(int64_t frame) {
  if (O.role != VideoRole::Piece) O.stopFrame = frame;
}

void FailHeadlessRun(const char* reason) {
  // A piece's failure is said by the parent, with the piece's frames.
  if (O.role == VideoRole::Piece) {
    NotePieceFailure(reason);
  } else {
    EndProgressLine();
    std::fprintf(stderr, "plonkworthy: %s\n", reason);
  }
  ExitProgram(2);
}

uint64_t FrameHash() {
  return HashBytes(ColourTable.levels, sizeof ColourTable.levels, HashBytes(VgaMemory, ScreenBytes, FnvOffsetBasis));
}

void OpenHeadlessOutputs() {
  const HostOptions& options = Host.options;
  char collision[2 * OutputPathBytes + 128];
  if (!OutputNamesApart(collision, sizeof collision)) FailHeadlessRun(collision);
  CatchOutputSignals();
  O.stopFrame = options.stopAfterFrames;
  if (options.framesOutDir) {
    if (!PrepareOutputDirectory(options.framesOutDir)) {
      char reason[OutputReasonBytes];
      std::snprintf(reason, sizeof reason, "cannot create or write the directory %s", options.framesOutDir);
      FailHeadlessRun(reason);
    }
    O.pngOpen = true;
  }
  if (options.frameLogPath) {
    if (!OpenOutputFile(O.frameLog, options.frameLogPath, OutputStdout::Allowed, "the frame log")) FailHeadlessRun(O.frameLog.reason);
    if (!StartFrameHasher(AddFrameLogLine)) FailHeadlessRun("out of memory for the frame log");
    O.frameLogOpen = true;
    if (O.frameLog.fd == 1) Host.signOffToStderr = true;
  }
  if (options.wavPath) {
    if (O.frameLogOpen && O.frameLog.fd == 1 && !std::strcmp(options.wavPath, "-"))
      FailHeadlessRun("the frame log and the WAV cannot both go to standard output");
    if (!OpenOutputFile(O.wav, options.wavPath, OutputStdout::Allowed, "the WAV file")) FailHeadlessRun(O.wav.reason);
    O.wavOpen = true;
    if (O.wav.fd == 1) Host.signOffToStderr = true;
    // A file gets its sizes at the end; a stream is told "to the end" now.
    uint8_t header[WavHeaderBytes];
    EncodeWavHeader(header, AudioFileRate, O.wav.seekable ? 0 : WavUnknownFrames);
    if (!WriteOutputFile(O.wav, header, sizeof header)) FailHeadlessRun(O.wav.reason);
  }
  if (options.recordPath) OpenVideo();
}

bool HeadlessWantsSound() { return O.wavOpen || O.videoOpen; }

void WriteHeadlessFrame(int64_t frame) {
  if (O.frameLogOpen) {
    AddHashedFrame(frame);
    TakeFrameHashes(false);
  }
  if (O.pngOpen && FrameSelected(frame)) {
    char path[OutputPathBytes + 32];
    std::snprintf(path, sizeof path, "%s/frame-%06" PRId64 ".png", Host.options.framesOutDir, frame);
    char reason[OutputReasonBytes];
    if (!StagePalettedPng(path, VgaMemory, ScreenWidth, ScreenHeight, ColourTable.levels, reason))
      FailHeadlessRun(reason);
  }
  if (O.videoOpen && O.role == VideoRole::Joined) {
    O.lastVideoFrame = frame;  // the pieces have the pictures; this process keeps the time
    ReportProgress(false);
  } else if (O.videoOpen) {
    // Frames the show did not present (before the first, or skipped) repeat the picture shown.
    while (O.lastVideoFrame + 1 < frame) {
      SendVideoFrame();
      O.lastVideoFrame++;
    }
    ConvertFrame();
    SendVideoFrame();
    O.lastVideoFrame = frame;
    NotePieceProgress(O.videoFrames);
    ReportProgress(false);
  }
}

void HeadlessWriteSound(const int16_t* frames, uint32_t count) {
  if (O.wavOpen) {
    if (O.wavFrames + count > WavMaximumFrames) FailHeadlessRun("the sound is too long for a WAV file");
    if (!WriteWavFrames(O.wav, frames, count)) FailHeadlessRun(O.wav.reason);
    O.wavFrames += count;
  }
  if (O.videoOpen && O.role != VideoRole::Piece && !WriteVideoSound(frames, count)) VideoSoundFailed();
}

void EndHeadlessFrames() {
  if (O.frameLogOpen) {
    TakeFrameHashes(true);
    StopFrameHasher();
    char line[64];
    int length = std::snprintf(line, sizeof line, "final %016" PRIx64 "\n", FrameHash());
    AddFrameLogLine(line, size_t(length));
    FlushFrameLog();
  }
  // A recording in pieces waits for them here, before the sign-off.
  if (O.videoOpen && O.role == VideoRole::Joined) {
    if (!PadVideoSound()) FailHeadlessRun(VideoPieces.failure);
    if (!WaitForVideoPieces(ReportAll)) FailHeadlessRun(VideoPieces.failure);
    O.videoFrames = PiecesFramesDone();
  }
  if (O.videoOpen) {
    ReportProgress(true);
    if (O.terminal) std::fputs("\r\033[K", stderr);
    O.progressShowing = false;
  }
}

int FinishHeadlessOutputs(int status) {
  // Every output is completed first and put in place only once all of them are: a run that fails
  // at its end (the join, a signal meanwhile) leaves every target as it was.
  bool ok = status == 0;
  bool frameLog = O.frameLogOpen, wav = O.wavOpen, video = O.videoOpen && O.role != VideoRole::Piece;
  bool png = O.pngOpen;
  O.frameLogOpen = O.wavOpen = O.pngOpen = false;
  if (frameLog && ok) {
    if (O.frameLogUsed > 0 && !WriteOutputFile(O.frameLog, O.frameLogBuffer, O.frameLogUsed)) ok = false;
    O.frameLogUsed = 0;
    if (!CompleteOutputFile(O.frameLog)) ok = false;
    if (!ok) std::fprintf(stderr, "plonkworthy: %s\n", O.frameLog.reason);
  }
  if (wav && ok) {
    uint8_t header[WavHeaderBytes];
    EncodeWavHeader(header, AudioFileRate, O.wavFrames);
    if (!PatchOutputFile(O.wav, 0, header, sizeof header) || !CompleteOutputFile(O.wav)) {
      std::fprintf(stderr, "plonkworthy: %s\n", O.wav.reason);
      ok = false;
    }
  }
  if (O.videoOpen && !FinishVideoOutput(ok)) ok = false;
  if (ok) {
    if (frameLog && !PlaceOutputFile(O.frameLog)) {
      std::fprintf(stderr, "plonkworthy: %s\n", O.frameLog.reason);
      ok = false;
    }
    if (ok && wav && !PlaceOutputFile(O.wav)) {
      std::fprintf(stderr, "plonkworthy: %s\n", O.wav.reason);
      ok = false;
    }
    if (ok && video && !PlaceVideoOutput()) ok = false;
    char reason[OutputReasonBytes];
    if (ok && png && !PlaceStagedOutputs(Host.options.framesOutDir, reason)) {
      std::fprintf(stderr, "plonkworthy: %s\n", reason);
      ok = false;
    }
    if (ok) KeepOutputDirectories();
  }
  if (!ok) {
    if (frameLog) AbandonOutputFile(O.frameLog);
    if (wav) AbandonOutputFile(O.wav);
    if (video) AbandonOutputFile(O.video);
  }
  SetOutputSignalMessage(nullptr);
  RemoveOutputTemporaries();
  if (status == 0 && !ok) return 2;
  return status;
}

void ResetHeadlessOutputs() {
  uint8_t* videoFrame = O.videoFrame;
  O = HeadlessOutputState{};
  O.videoFrame = videoFrame;
}
