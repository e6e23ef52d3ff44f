// The emulated card's voice controls: starting, stopping and retuning voices, their volume and
// panning. The player calls these between ticks; CardMix (card_mix.cpp) plays what they set.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "music/card.h"
#include "music/card_state.h"
#include "music/mxm_format.h"

static uint8_t CardStandardMemory[CardStandardMemoryBytes];
static std::unique_ptr<uint8_t[]> CardLargeMemory;
uint8_t* CardMemory = CardStandardMemory;
uint32_t CardMemoryBytes = CardStandardMemoryBytes;

bool CardReserveMemory(uint64_t bytes) {
  if (bytes <= CardMemoryBytes) return true;
  if (bytes > CardLargestMemoryBytes) return false;
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes]());
  if (!memory) return false;
  CardLargeMemory = std::move(memory);
  CardMemory = CardLargeMemory.get();
  CardMemoryBytes = uint32_t(bytes);
  return true;
}
CardVoice CardVoices[CardSlotCount];

// A cut-off sound keeps playing in the voice's ramp-out slot while its gains fall to 0, so the
// voice can start the next sound at once without a click.
static void ReleaseIntoRampSlot(int voice) {
  CardVoice& playing = CardVoices[voice];
  if (!playing.playing) return;
  CardVoice& slot = CardVoices[CardVoiceCount + voice];
  if (playing.gainLeft16 != 0 || playing.gainRight16 != 0 || playing.rampFrames > 0) {
    slot = playing;
    slot.releasing = 1;
    slot.targetLeft16 = 0;
    slot.targetRight16 = 0;
  }
  playing.playing = 0;
}

void CardStartVoice(int voice, uint32_t start, uint32_t loopStart, uint32_t end, uint8_t mode,
                    uint32_t offset) {
  if (voice < 0 || voice >= CardVoiceCount) return;
  ReleaseIntoRampSlot(voice);
  CardVoice& v = CardVoices[voice];
  bool sixteen = (mode & mxm::ModeSixteenBit) != 0;
  uint32_t valueBytes = sixteen ? 2 : 1;
  // A sample that does not lie inside the card's memory plays nothing.
  if (end < start || end > CardMemoryBytes - valueBytes) return;
  uint32_t lastValue = (end - start) / valueBytes;
  if (offset > lastValue) return;
  v.startByte = start;
  v.lastValue = lastValue;
  v.mode = uint8_t(mode & (mxm::ModeSixteenBit | mxm::ModeLooped | mxm::ModePingPong));
  if (!(v.mode & mxm::ModeLooped)) v.mode &= uint8_t(~mxm::ModePingPong);
  if (v.mode & mxm::ModeLooped) {
    // A loop that does not start inside the sample is no loop.
    if (loopStart < start || loopStart > end) {
      v.mode &= uint8_t(~(mxm::ModeLooped | mxm::ModePingPong));
    } else {
      v.loopValue = (loopStart - start) / valueBytes;
    }
  }
  if (!(v.mode & mxm::ModeLooped)) v.loopValue = 0;
  v.positionX32 = uint64_t(offset) << 32;
  v.playing = 1;
  v.releasing = 0;
  v.gainLeft16 = 0;
  v.gainRight16 = 0;
  v.rampFrames = 0;
  v.rampToLeft16 = 0;
  v.rampToRight16 = 0;
}

void CardStopVoice(int voice) {
  if (voice < 0 || voice >= CardVoiceCount) return;
  ReleaseIntoRampSlot(voice);
}

void CardSetFrequency(int voice, double valuesPerSecond) {
  if (voice < 0 || voice >= CardVoiceCount) return;
  CardVoice& v = CardVoices[voice];
  if (!(valuesPerSecond >= 0.0)) valuesPerSecond = 0.0;  // also NaN
  if (v.valuesPerSecond != valuesPerSecond) {
    v.valuesPerSecond = valuesPerSecond;
    v.stepRate = 0;
  }
}

// Square-root panning law: equal loudness across the field, full left at 0.
static int32_t PanGain16(uint16_t volume, int share) {
  double gain = volume / 65535.0 * std::sqrt(share / 256.0) * CardVoiceGain * 65536.0;
  return int32_t(std::nearbyint(gain));
}

void CardSetVolume(int voice, uint16_t volume, uint8_t panning) {
  if (voice < 0 || voice >= CardVoiceCount) return;
  CardVoice& v = CardVoices[voice];
  v.targetLeft16 = PanGain16(volume, 256 - panning);
  v.targetRight16 = PanGain16(volume, panning);
}

bool CardVoiceActive(int voice) {
  return voice >= 0 && voice < CardVoiceCount && CardVoices[voice].playing != 0;
}

void CardReset() { std::memset(CardVoices, 0, sizeof CardVoices); }
