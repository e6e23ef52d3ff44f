// The platform's side of a recording made in pieces (recording.h is the runtime's): the parent
// encodes the sound with an ffmpeg of its own while it plays the show, keeps the progress the
// children share, waits for them once the show is over and, at the exit, joins the pieces and
// the sound into the one MP4 file, copying both. Only the headless outputs use it.
#pragma once
#include <cstdint>

// The parent's sound encoder and the progress the children share; false, with the reason in
// VideoPieces.failure, when they cannot be made.
bool OpenVideoPieces(const char* recordPath);
// In a child whose piece is complete: the file stays for the parent's join.
void KeepPieceForParent();
// In a child: the frames its piece has sent so far; why it failed (the parent says it).
void NotePieceProgress(int64_t framesSent);
void NotePieceFailure(const char* reason);
// The frames sent by all pieces, and the frames they will send.
int64_t PiecesFramesDone();
int64_t PiecesFramesExpected();
// In a child: how many threads its x264 gets (one or two, as the processors go round).
int PieceEncoderThreads();
// The parent's sound for the video, to the sound's ffmpeg; false, with the reason in
// VideoPieces.failure, when ffmpeg failed.
bool WritePiecesSound(const int16_t* frames, uint32_t count);
// The parent when the show is over (the sound padded): the sound's ffmpeg finished, and every
// piece waited for (calling `report` between looks). False, with the reason in
// VideoPieces.failure, when one failed.
bool WaitForVideoPieces(void (*report)());
// At the exit: the pieces joined into `videoPath` with the sound. Nothing of the pieces is left
// afterwards, whether it worked or not.
bool JoinVideoPieces(const char* videoPath);
// After a failure: the children stopped, the pieces removed.
void AbandonVideoPieces();
// Back to program start (the shared progress stays mapped for the process).
void ResetVideoPieces();
