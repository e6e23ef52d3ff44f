// MusicLoad: validates the image, takes its header into the player's state, undoes the delta
// coding of the samples in place and copies the sample data block into the card's memory.
// A refused image leaves the player running the silent stand-in with the show's timing.
#include <cstring>
#include <new>

#include "music/card.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"
#include "music/player_fallback.h"

// One running sum over the whole 8-bit part, then one over the 16-bit part's values.
void MusicDecodeSamples(uint8_t* image) {
  uint8_t* block = image + mxm::Read32(image + mxm::SampleDataOffset);
  uint32_t bytes8 = mxm::Read32(image + mxm::SampleBytes8);
  uint32_t values16 = mxm::Read32(image + mxm::SampleValues16);
  uint8_t sum8 = 0;
  for (uint32_t i = 0; i < bytes8; i++) {
    sum8 = uint8_t(sum8 + block[i]);
    block[i] = sum8;
  }
  uint32_t sum16 = 0;
  uint8_t* part16 = block + bytes8;
  for (uint32_t i = 0; i < values16; i++) {
    sum16 = (sum16 + mxm::Read16(part16 + 2 * i)) & 0xFFFF;
    mxm::Write16(part16 + 2 * i, sum16);
  }
  image[mxm::Flags] = uint8_t(image[mxm::Flags] & ~mxm::FlagDeltaCoded);
}

int MusicLoad(uint8_t* workArea, uint32_t longestInterval, uint8_t* module, uint32_t moduleBytes,
              uint16_t port) {
  std::memset(workArea, 0, MusicWorkAreaBytes);
  Player = new (workArea) PlayerState{};
  PlayerState& p = *Player;

  // Without a card no sample is copied: an XM module's image may bring more than it holds.
  uint32_t sampleMemory = port ? CardMemoryBytes : mxm::XmSampleMemoryBytes;
  bool valid = module && ValidateModule(module, moduleBytes, nullptr, sampleMemory);
  if (valid && (module[mxm::Flags] & mxm::FlagDeltaCoded)) MusicDecodeSamples(module);
  p.image = valid ? module : FallbackModule;
  p.imageBytes = valid ? moduleBytes : FallbackModuleBytes;
  std::memcpy(p.header, p.image, mxm::HeaderBytes);
  p.loaded = valid;
  p.port = port;
  if (valid && port) {
    uint32_t blockBytes = mxm::Read32(p.header + mxm::SampleBytes8) +
                          2 * mxm::Read32(p.header + mxm::SampleValues16);
    std::memcpy(CardMemory, module + mxm::Read32(p.header + mxm::SampleDataOffset), blockBytes);
  }

  const uint8_t* h = p.header;
  p.linearPeriods = h[mxm::Flags] & mxm::FlagLinearFrequencies;
  p.keepChannelPanning = (h[mxm::Flags] & mxm::FlagKeepChannelPanning) != 0;
  p.channelCount = uint8_t(mxm::Read32(h + mxm::ChannelCount));
  p.orderCount = uint16_t(mxm::Read32(h + mxm::OrderCount));
  p.restartOrder = uint16_t(mxm::Read32(h + mxm::RestartOrder));
  p.instrumentCount = uint16_t(mxm::Read32(h + mxm::InstrumentCount));
  p.minimumPeriod = int32_t(mxm::Read32(h + mxm::MinimumPeriod));
  p.maximumPeriod = int32_t(mxm::Read32(h + mxm::MaximumPeriod));
  p.firstTickAt = longestInterval;
  p.firstTickTicks = int32_t(TempoTickTicks / h[mxm::InitialTempo]);  // rounded down, as every tick
  ResetSong(0);
  return valid ? 1 : 0;
}
