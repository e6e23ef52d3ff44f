// --record with --jobs above 1: the show's video made in pieces. The runtime cuts the recorded
// frames into stretches at scene starts and starts one child process per stretch, which seeks
// there exactly and encodes that stretch with its own ffmpeg; the parent plays the show for its
// sound (and any other output) and, once every piece is done, joins the pieces without encoding
// them again, the sound encoded once, into the one MP4 file.
#pragma once
#include <cstdint>

// How many stretches the recording is cut into at most: 0 when it is not made in pieces.
int HostRecordingPieces();
// Starts the child that records show frames first..last (inclusive) as piece `index`: true in
// the child, which then plays that stretch and exits; false in the parent. Pieces come in
// order, their stretches one after the other.
bool HostStartPiece(int index, int64_t first, int64_t last);

// The headless outputs' side (headless_outputs.cpp).
// The parent's sound track file and the progress the children share; false, with a line on
// stderr, when they cannot be made.
bool OpenVideoPieces(const char* recordPath);
// In a child: it now records its piece to `path` (defined by the headless outputs).
void BecomeVideoPiece(const char* path);
// In a child whose piece is complete: the file stays for the parent's join.
void KeepPieceForParent();
// In a child: the frames its piece has sent so far.
void NotePieceProgress(int64_t framesSent);
// The frames sent by all pieces, and the frames they will send.
int64_t PiecesFramesDone();
int64_t PiecesFramesExpected();
// The parent's sound track for the video; false when it could not be written.
bool WritePiecesSound(const int16_t* frames, uint32_t count);
// The parent when the show is over: the sound padded with silence to `soundFramesWanted`, and
// every piece waited for (calling `report` between looks). False, with its line on stderr, when
// one failed; the pieces are then stopped and removed.
bool WaitForVideoPieces(int64_t soundFramesWanted, void (*report)());
// At the exit: the pieces joined into `videoPath` with the sound. Nothing of the pieces is left
// afterwards, whether it worked or not.
bool JoinVideoPieces(const char* videoPath);
// After a failure elsewhere: the children stopped, the pieces removed.
void AbandonVideoPieces();
