// The video encoder: ffmpeg as a child process (started from an argument vector, no shell)
// reading 320x200 RGB frames from one pipe and 16-bit stereo sound from another, scaling the
// frames nearest-neighbour to the video size and encoding H.264 and AAC into an MP4 file (or
// only one of the two, for a recording made in pieces).
// ffmpeg dies with us; a stalled or failed ffmpeg is noticed and stopped, never waited on.
#pragma once
#include <cstdint>

struct VideoSettings {
  int fps;
  int width, height;   // the video's size, 4:3; 0: the sound alone (encoded beside the pieces)
  uint32_t soundRate;  // 0: a video without sound (a piece of a recording made in pieces)
  int threads = 0;     // x264's threads; 0: as many as x264 likes
};

// Whether ffmpeg is there to be started; false, with the reason in VideoEncoderFailure.
bool FindVideoEncoder();
// Starts ffmpeg writing `path`; false, with the reason in VideoEncoderFailure, when it cannot be
// started.
bool StartVideoEncoder(const char* path, const VideoSettings& settings);
// One frame of 320x200 RGB bytes; false once ffmpeg failed.
bool EncodeVideoFrame(const uint8_t* rgb);
// Stereo sound frames; false once ffmpeg failed.
bool EncodeVideoSound(const int16_t* frames, uint32_t count);
// Sends what is pending, closes the pipes and waits for ffmpeg: true when it wrote the file.
bool FinishVideoEncoder();
// Stops ffmpeg at once (nothing it wrote is kept by the caller).
void StopVideoEncoder();
// Why ffmpeg could not be started (the start or the join), one line; empty when it was.
const char* VideoEncoderFailure();
// ffmpeg's own messages, each line on stderr as "ffmpeg: ...".
void PrintVideoEncoderLog();
// Joins the pieces listed in `list` (ffmpeg's concat list) and the encoded sound `sound` into
// the MP4 file `path`, copying both. ffmpeg's messages go to stderr on failure; a join that
// could not be started says why in VideoEncoderFailure.
bool JoinVideoFiles(const char* list, const char* sound, const char* path);
// In a new child process: the parent's ffmpeg stays the parent's. Its pipes are closed here,
// and it is never stopped or waited for from here.
void ForgetVideoEncoder();
// The state as at start-up, but for the sound's ring: allocated once, kept for the run (and in a
// piece's child) and reused by every recording. The last run's messages are closed; ffmpeg and
// its pipes are left as they are (stopped, finished or forgotten before).
void ResetVideoEncoder();
