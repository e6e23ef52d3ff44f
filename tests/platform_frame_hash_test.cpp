// The frame log's hash: HashBytes against published FNV-1a 64 values, HashFrames against
// HashBytes one buffer at a time for many counts of frames and lengths on every path, and the
// two halves of a frame (video bytes, then colour-table levels) against FrameHash.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/frame_hash.h"
#include "platform/frame_log_hasher.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

constexpr size_t FrameBytes = ScreenBytes + 768;
constexpr int MostFrames = 33;

TEST(FrameHash, PublishedValues) {
  const struct {
    const char* text;
    uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text);
    EXPECT_EQ(HashBytes(bytes, std::strlen(c.text), FnvOffsetBasis), c.hash) << '"' << c.text << '"';
    // Three copies as chains: each gives the same value.
    const uint8_t* buffers[3] = {bytes, bytes, bytes};
    uint64_t hashes[3] = {FnvOffsetBasis, FnvOffsetBasis, FnvOffsetBasis};
    HashFrames(buffers, 3, std::strlen(c.text), hashes);
    for (uint64_t hash : hashes) EXPECT_EQ(hash, c.hash) << '"' << c.text << '"';
  }
}

TEST(FrameHash, ChainsMatchOneBufferAtATime) {
  // Distinct random buffers, chains started from the offset basis or carried on from earlier
  // values; lengths around the eight-byte loads and a whole frame; counts around the groups of
  // four, eight and sixteen. Entries past `count` must stay untouched.
  static uint8_t data[MostFrames][FrameBytes];
  std::mt19937 random(19);
  for (auto& frame : data)
    for (uint8_t& byte : frame) byte = uint8_t(random());
  const uint8_t* buffers[MostFrames];
  for (int k = 0; k < MostFrames; k++) buffers[k] = data[k] + k % 3;  // not all aligned
  const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 100, FrameBytes - 2};
  const int counts[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 24, 31, 32, 33};
  ForEachCpuPath([&](const char* path) {
    for (size_t length : lengths) {
      for (int count : counts) {
        uint64_t start[MostFrames + 1], hashes[MostFrames + 1];
        for (int k = 0; k <= MostFrames; k++) start[k] = k % 2 ? FnvOffsetBasis : uint64_t(random()) << 32 | random();
        std::copy(start, start + MostFrames + 1, hashes);
        HashFrames(buffers, count, length, hashes);
        for (int k = 0; k < count; k++)
          ASSERT_EQ(hashes[k], HashBytes(buffers[k], length, start[k]))
              << path << ": length " << length << ", " << count << " frames, frame " << k;
        for (int k = count; k <= MostFrames; k++) ASSERT_EQ(hashes[k], start[k]) << path << ": written past the count";
      }
    }
  });
}

TEST(FrameHash, FrameInSlotsMatchesTheFrameLogHash) {
  // A frame copied into a slot (video bytes, then levels) hashes as FrameHash hashes the frame in
  // place; so does hashing the two halves as continued chains.
  std::mt19937 random(70);
  static uint8_t slots[5][FrameBytes];
  uint64_t expected[5];
  const uint8_t* slotPointers[5];
  for (int k = 0; k < 5; k++) {
    for (uint8_t& byte : VgaMemory) byte = uint8_t(random() % (k + 1));  // the first frame all zero
    for (uint8_t& level : ColourTable.levels) level = uint8_t(random() & 63);
    std::memcpy(slots[k], VgaMemory, ScreenBytes);
    std::memcpy(slots[k] + ScreenBytes, ColourTable.levels, 768);
    slotPointers[k] = slots[k];
    expected[k] = FrameHash();
  }
  ForEachCpuPath([&](const char* path) {
    uint64_t whole[5], halves[5];
    std::fill(whole, whole + 5, FnvOffsetBasis);
    std::fill(halves, halves + 5, FnvOffsetBasis);
    HashFrames(slotPointers, 5, FrameBytes, whole);
    const uint8_t* levels[5];
    for (int k = 0; k < 5; k++) levels[k] = slots[k] + ScreenBytes;
    HashFrames(slotPointers, 5, ScreenBytes, halves);
    HashFrames(levels, 5, 768, halves);
    for (int k = 0; k < 5; k++) {
      EXPECT_EQ(whole[k], expected[k]) << path << " frame " << k;
      EXPECT_EQ(halves[k], expected[k]) << path << " frame " << k;
    }
  });
}

std::vector<std::pair<int64_t, uint64_t>> HasherLines;

TEST(FrameLogHasher, HashesComeBackInOrderAcrossTheRingAndAPartialBatch) {
  // 150 frames: more than the ring's batches hold, and a last batch that is not full; each
  // frame's hash as the serial hash gives it, under its own number, in order.
  std::mt19937 random(16);
  std::vector<uint64_t> expected;
  HasherLines.clear();
  ASSERT_TRUE(StartFrameHasher([](int64_t frame, uint64_t hash) { HasherLines.push_back({frame, hash}); }));
  for (int k = 0; k < 150; k++) {
    VgaMemory[random() % ScreenBytes] = uint8_t(random());
    ColourTable.levels[random() % 768] = uint8_t(random() & 63);
    expected.push_back(FrameHash());
    AddHashedFrame(1000 + k);
    if (k % 7 == 0) TakeFrameHashes(false);
  }
  TakeFrameHashes(true);
  StopFrameHasher();
  ASSERT_EQ(HasherLines.size(), expected.size());
  for (size_t k = 0; k < expected.size(); k++) {
    EXPECT_EQ(HasherLines[k].first, int64_t(1000 + k));
    EXPECT_EQ(HasherLines[k].second, expected[k]) << "frame " << k;
  }
}

}  // namespace
