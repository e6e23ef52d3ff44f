// What the runtime sees of a recording made in pieces (--record with --jobs above 1): how many
// stretches it may be cut into, and one call that starts a child process for each. A child
// gets its piece (its first and last frame; its one output, the piece's video, is set up by the
// platform) and plays it through the runtime's entry, never coming back; the parent returns
// and plays the show for the sound. The rest (temporaries, progress, the wait and the join)
// stays inside the platform (video_pieces.h).
#pragma once
#include <cstdint>

// The most pieces a recording is cut into.
constexpr int MaxRecordingPieces = 32;

// One stretch of the recording: show frames first..last, inclusive.
struct VideoPiece {
  int index;
  int64_t first, last;
};
// The child's entry: plays the piece's frames and ends through Shutdown, never returning.
using PlayVideoPiece = void (*)(const VideoPiece& piece);

// How many stretches the recording is cut into at most: 0 when it is not made in pieces.
int HostRecordingPieces();
// Starts one child per stretch, stretch i being frames bounds[i]..bounds[i + 1] - 1 of the
// `count` in order, each running `play` on its piece; returns in the parent once all have
// started. A failure to start one ends the run (status 2, nothing left behind).
void HostRecordInPieces(const int64_t* bounds, int count, PlayVideoPiece play);
