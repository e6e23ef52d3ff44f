// --record: the show's frames and sound track encoded to an MP4 file by ffmpeg running as a
// child process, fed through two pipes. Written by the headless host as it presents frames and
// renders sound; FinishRecording completes the file at exit.
#pragma once
#include <cstdint>

// Starts ffmpeg writing a temporary file beside `path`; false (with a line on stderr) when it
// cannot be started.
bool OpenRecording(const char* path);
// Frame k of the show (presented at k / fps seconds): the picture video memory and the colour
// table hold now.
void RecordFrame(int64_t k);
void RecordAudioFrames(const int16_t* frames, uint32_t count);
// The show is over: clears the progress line before the sign-off is printed.
void EndRecordingProgress();
// A status of 0 completes the video and renames it into place; anything else stops ffmpeg and
// removes the temporary file. Returns the exit status (2 when the recording failed).
int FinishRecording(int status);
