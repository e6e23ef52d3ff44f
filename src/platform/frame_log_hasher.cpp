// StartFrameHasher and the rest. The two threads meet only through the counters `published` and
// `hashed` (release stores, acquire loads, C++20 atomic waits): the show's thread never writes a
// slot of a batch the hashing thread may still read, and reads a batch's hashes only once the
// hashing thread has said it is done.
#include "platform/frame_log_hasher.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/frame_hash.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace {

FrameHasherState& H = FrameHasher;

uint8_t* Slot(uint64_t frame) {
  return H.slots + size_t(frame % (FrameHashBatches * FrameHashBatch)) * FrameHashSlotBytes;
}

void HashBatch(uint32_t batch, int count) {
  const uint8_t* buffers[FrameHashBatch];
  uint64_t* hashes = H.hashes[batch % FrameHashBatches];
  for (int i = 0; i < count; i++) {
    buffers[i] = Slot(uint64_t(batch) * FrameHashBatch + uint64_t(i));
    hashes[i] = FnvOffsetBasis;
  }
  HashFrames(buffers, count, FrameHashSlotBytes, hashes);
}

[[maybe_unused]] void HashingLoop() {  // the web build has no threads
  uint32_t done = 0;
  for (;;) {
    // `wake` is read first: a batch or the stop that comes after it changes it, so the wait
    // below cannot miss either.
    uint32_t wake = H.wake.load(std::memory_order_acquire);
    uint32_t published = H.published.load(std::memory_order_acquire);
    if (published == done) {
      if (H.stopping.load(std::memory_order_acquire)) {
        H.stopped.store(1, std::memory_order_release);
        H.stopped.notify_one();
        return;
      }
      H.wake.wait(wake, std::memory_order_acquire);
      continue;
    }
    HashBatch(done, FrameHashBatch);
    H.hashed.store(++done, std::memory_order_release);
    H.hashed.notify_one();
  }
}

// The oldest batch not yet taken back: waited for, its lines handed on.
void TakeBatch() {
  uint32_t batch = uint32_t(H.taken);
  for (;;) {
    uint32_t hashed = H.hashed.load(std::memory_order_acquire);
    if (hashed > batch) break;
    H.hashed.wait(hashed, std::memory_order_acquire);
  }
  for (int i = 0; i < FrameHashBatch; i++)
    H.line(H.numbers[batch % FrameHashBatches][i], H.hashes[batch % FrameHashBatches][i]);
  H.taken++;
}

// Nothing copied, hashed or taken back, and no thread (it is stopped or was never started).
void ClearCounters() {
  std::memset(H.numbers, 0, sizeof H.numbers);
  std::memset(H.hashes, 0, sizeof H.hashes);
  H.copied = H.taken = 0;
  H.published.store(0);
  H.hashed.store(0);
  H.wake.store(0);
  H.stopping.store(0);
  H.stopped.store(0);
  H.threaded = false;
}

}  // namespace

bool StartFrameHasher(FrameHashLine line) {
  H.line = line;
  if (!H.slots) H.slots = static_cast<uint8_t*>(std::malloc(FrameHashBatches * FrameHashBatch * FrameHashSlotBytes));
  if (!H.slots) return false;
  ClearCounters();
#ifndef __EMSCRIPTEN__
  try {
    // Detached: an exit at any moment (a failed output) ends it with the process.
    std::thread(HashingLoop).detach();
    H.threaded = true;
  } catch (...) {
    // No thread to be had: the show's thread hashes each batch itself.
  }
#endif
  return true;
}

void AddHashedFrame(int64_t frame) {
  // The oldest batch goes back before its slots are written over.
  while (H.copied / FrameHashBatch >= H.taken + FrameHashBatches) TakeBatch();
  uint8_t* slot = Slot(H.copied);
  std::memcpy(slot, VgaMemory, ScreenBytes);
  std::memcpy(slot + ScreenBytes, ColourTable.levels, sizeof ColourTable.levels);
  H.numbers[(H.copied / FrameHashBatch) % FrameHashBatches][H.copied % FrameHashBatch] = frame;
  if (++H.copied % FrameHashBatch != 0) return;
  uint32_t batch = uint32_t(H.copied / FrameHashBatch - 1);
  if (!H.threaded) HashBatch(batch, FrameHashBatch);
  H.published.store(batch + 1, std::memory_order_release);
  if (!H.threaded) {
    H.hashed.store(batch + 1, std::memory_order_release);
    return;
  }
  H.wake.fetch_add(1, std::memory_order_release);
  H.wake.notify_one();
}

void TakeFrameHashes(bool all) {
  uint32_t full = uint32_t(H.copied / FrameHashBatch);
  while (H.taken < full) {
    if (!all && H.hashed.load(std::memory_order_acquire) <= H.taken) return;
    TakeBatch();
  }
  if (!all) return;
  // The last, partial batch: hashed here, its slots no longer shared.
  int rest = int(H.copied % FrameHashBatch);
  if (rest == 0) return;
  uint32_t batch = uint32_t(H.copied / FrameHashBatch);
  HashBatch(batch, rest);
  for (int i = 0; i < rest; i++) H.line(H.numbers[batch % FrameHashBatches][i], H.hashes[batch % FrameHashBatches][i]);
  H.copied -= uint64_t(rest);  // taken back: the next frame starts that batch again
}

void StopFrameHasher() {
  if (!H.threaded) return;
  H.stopping.store(1, std::memory_order_release);
  H.wake.fetch_add(1, std::memory_order_release);
  H.wake.notify_one();
  while (!H.stopped.load(std::memory_order_acquire)) H.stopped.wait(0, std::memory_order_acquire);
  H.threaded = false;
}

void ResetFrameHasher() {
  StopFrameHasher();
  ClearCounters();
  H.line = nullptr;
}
