// The frame log's hashes computed off the show's thread: each presented frame is copied into a
// slot and the show goes on; a second thread hashes full batches side by side (HashFrames), and
// the hashes come back in the frames' order. Without threads (the web build) the batches are
// hashed on the show's thread, with the same values.
#pragma once
#include <cstdint>

using FrameHashLine = void (*)(int64_t frame, uint64_t hash);

// Allocates the slots and starts the hashing thread; each frame's hash goes to `line`, in the
// frames' order. False when out of memory.
bool StartFrameHasher(FrameHashLine line);
// Copies the frame video memory and the colour table hold now, numbered `frame`.
void AddHashedFrame(int64_t frame);
// Hands the hashes that are ready to the line function, in order; with `all`, every frame's
// added so far (waiting for the hashing thread as needed).
void TakeFrameHashes(bool all);
// Stops the thread; the slots stay for the process.
void StopFrameHasher();
// Back to program start: the thread stopped, nothing copied or hashed (the slots stay).
void ResetFrameHasher();
