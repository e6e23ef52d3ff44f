// What a headless run writes: the frame log, the PNG frames, the WAV and the video. Opened
// before anything is rendered, written as frames are presented and sound is rendered, and
// finished at exit: complete outputs are renamed into place, and after any failure none is
// left behind. Every failure leaves by FailHeadlessRun.
#pragma once
#include <cstdint>

#include "platform/recording.h"

// Checks and opens every output the options name; a bad target fails the run.
void OpenHeadlessOutputs();
// The outputs start with frame `frame`, the next one presented (a run that starts with a seek):
// the video's first frame, its sound from that frame's time.
void BeginHeadlessOutputsAt(int64_t frame);
// In a child recording a piece: from here on its one output is the piece's video at `path`
// (no sound), and the run ends with the piece's last frame; what the parent opened stays the
// parent's, never finished or removed here.
void BeginPieceOutputs(const VideoPiece& piece, const char* path);
// The frame with which the run ends (--stop-after-frames, a piece's last); 0: with the show.
int64_t HeadlessStopFrame();
// Whether the run needs the show's sound rendered (--wav, --record).
bool HeadlessWantsSound();
// Frame k was presented: its frame-log line, its PNG when selected, its video frame.
void WriteHeadlessFrame(int64_t frame);
// Sound track frames for the WAV and the video.
void HeadlessWriteSound(const int16_t* frames, uint32_t count);
// The show returned to text mode: the frame log's last line, the progress line's end.
void EndHeadlessFrames();
// The one way out of a run that cannot go on, before the show or while it plays: `reason` as
// one line on stderr (after ending a progress line), then the exit with status 2, which stops
// ffmpeg and the pieces' children and removes every output and temporary.
[[noreturn]] void FailHeadlessRun(const char* reason);
// At exit: a status of 0 completes every output, anything else removes them. Returns the exit
// status (2 when an output failed).
int FinishHeadlessOutputs(int status);
// Back to program start, every output forgotten (the frame buffers stay allocated).
void ResetHeadlessOutputs();
