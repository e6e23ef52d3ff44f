// What a headless run writes: the frame log, the PNG frames, the WAV and the video. Opened
// before anything is rendered (a bad target ends the run with one line and status 2), written
// as frames are presented and sound is rendered, and finished at exit: complete outputs are
// renamed into place, and after any failure none is left behind.
#pragma once
#include <cstdint>

// Checks and opens every output the options name; exits with status 2 on a bad target.
void OpenHeadlessOutputs();
// Whether the run needs the show's sound rendered (--wav, --record).
bool HeadlessWantsSound();
// Frame k was presented: its frame-log line, its PNG when selected, its video frame.
void WriteHeadlessFrame(int64_t frame);
// Sound track frames for the WAV and the video.
void HeadlessWriteSound(const int16_t* frames, uint32_t count);
// The show returned to text mode: the frame log's last line, the progress line's end.
void EndHeadlessFrames();
// At exit: a status of 0 completes every output, anything else removes them. Returns the exit
// status (2 when an output failed).
int FinishHeadlessOutputs(int status);
