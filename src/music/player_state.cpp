// The player's state pointer and the silent stand-in module that keeps the show's timing when
// a module cannot be loaded: speed 5 at 125 BPM, 36 orders of one 64-row empty pattern.
#include "music/player.h"
#include "music/player_fallback.h"

PlayerState* Player = nullptr;

namespace {

constexpr uint32_t FallbackPatternAt = mxm::HeaderBytes;
constexpr uint32_t FallbackRows = 64;
constexpr uint32_t FallbackBytes = FallbackPatternAt + 4 + FallbackRows;

constexpr void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

struct FallbackImage {
  uint8_t bytes[FallbackBytes];
};

constexpr FallbackImage MakeFallback() {
  FallbackImage image{};
  uint8_t* p = image.bytes;
  p[0] = 'M';
  p[1] = 'X';
  p[2] = 'M';
  Put32(p + mxm::OrderCount, 36);
  Put32(p + mxm::ChannelCount, 1);
  Put32(p + mxm::PatternCount, 1);
  p[mxm::InitialSpeed] = 5;
  p[mxm::InitialTempo] = 125;
  Put32(p + mxm::SampleDataOffset, FallbackBytes);
  Put32(p + mxm::MinimumPeriod, 1);
  Put32(p + mxm::MaximumPeriod, 31999);
  for (int channel = 0; channel < mxm::MaxChannels; channel++) p[mxm::ChannelPanning + channel] = 128;
  Put32(p + mxm::PatternOffsets, FallbackPatternAt);
  Put32(p + FallbackPatternAt, FallbackRows);  // then 64 empty rows of one zero byte
  return image;
}

constexpr FallbackImage Fallback = MakeFallback();

}  // namespace

const uint8_t* const FallbackModule = Fallback.bytes;
const uint32_t FallbackModuleBytes = FallbackBytes;
