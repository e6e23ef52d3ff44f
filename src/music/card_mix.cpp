// CardMix: renders the card's voices into stereo 16-bit frames at the output rate, with linear
// interpolation between sample values and gain ramps. All integer arithmetic, and the same
// output however the frames are split into calls.
#include <cmath>
#include <cstring>

#include "music/card.h"
#include "music/card_state.h"
#include "music/mxm_format.h"

namespace {

constexpr uint32_t ChunkFrames = 512;
constexpr int FractionShift = 17;  // the top 15 bits of the position's fraction interpolate
constexpr uint32_t FractionMask = 0x7FFF;
constexpr double MaximumStepX32 = 140737488355328.0;  // 2^47: 32,768 values per frame

int64_t Accumulator[ChunkFrames * 2];  // 16.16 sums of one chunk, left and right

inline int32_t ValueAt(const CardVoice& v, uint32_t value) {
  if (v.mode & mxm::ModeSixteenBit) {
    const uint8_t* p = CardMemory + v.startByte + 2 * value;
    return int16_t(uint16_t(p[0] | p[1] << 8));
  }
  return int32_t(int8_t(CardMemory[v.startByte + value])) * 256;
}

inline bool PingPong(const CardVoice& v) { return (v.mode & mxm::ModePingPong) != 0; }

// Frames from positionX32 until the position's whole part reaches limitValue (at least 1).
inline uint64_t FramesBelow(uint64_t positionX32, uint64_t limitValue, uint64_t stepX32) {
  if (stepX32 == 0) return UINT64_MAX;
  uint64_t distance = (limitValue << 32) - positionX32;
  return (distance + stepX32 - 1) / stepX32;
}

// Frames inside one stretch of contiguous values, read ascending (forward) or descending (the
// backward half of a ping-pong loop, where value = mirror - whole part).
template <bool Sixteen, bool Backward, bool Ramp>
void MixRun(CardVoice& v, int64_t* out, uint32_t frames) {
  const uint8_t* base = CardMemory + v.startByte;
  const int64_t mirror = int64_t(v.lastValue) * 2 + 1;
  uint64_t position = v.positionX32;
  const uint64_t step = v.stepX32;
  int32_t left = v.gainLeft16, right = v.gainRight16;
  const int32_t leftStep = v.rampLeft16, rightStep = v.rampRight16;
  for (uint32_t k = 0; k < frames; k++) {
    int64_t whole = int64_t(position >> 32);
    int32_t fraction = int32_t((position >> FractionShift) & FractionMask);
    int64_t index = Backward ? mirror - whole : whole;
    int64_t nextIndex = Backward ? index - 1 : index + 1;
    int32_t s0, s1;
    if constexpr (Sixteen) {
      s0 = int16_t(uint16_t(base[2 * index] | base[2 * index + 1] << 8));
      s1 = int16_t(uint16_t(base[2 * nextIndex] | base[2 * nextIndex + 1] << 8));
    } else {
      s0 = int32_t(int8_t(base[index])) * 256;
      s1 = int32_t(int8_t(base[nextIndex])) * 256;
    }
    int32_t sample = s0 + (((s1 - s0) * fraction) >> 15);
    out[2 * k] += int64_t(sample) * left;
    out[2 * k + 1] += int64_t(sample) * right;
    if constexpr (Ramp) {
      left += leftStep;
      right += rightStep;
    }
    position += step;
  }
  v.positionX32 = position;
  v.gainLeft16 = left;
  v.gainRight16 = right;
}

template <bool Sixteen>
void MixRunOf(CardVoice& v, int64_t* out, uint32_t frames, bool backward, bool ramp) {
  if (backward) {
    ramp ? MixRun<Sixteen, true, true>(v, out, frames) : MixRun<Sixteen, true, false>(v, out, frames);
  } else {
    ramp ? MixRun<Sixteen, false, true>(v, out, frames) : MixRun<Sixteen, false, false>(v, out, frames);
  }
}

// One frame at a loop or sample end, where the next value is not the neighbour in memory.
void MixEdgeFrame(CardVoice& v, int64_t* out, bool ramp) {
  uint64_t whole = v.positionX32 >> 32;
  int32_t fraction = int32_t((v.positionX32 >> FractionShift) & FractionMask);
  int32_t s0, s1;
  if (whole == v.lastValue) {
    s0 = ValueAt(v, v.lastValue);
    if (!(v.mode & mxm::ModeLooped)) {
      s1 = 0;  // the sample is followed by silence
    } else if (PingPong(v)) {
      s1 = s0;  // the turn plays the last value twice
    } else {
      s1 = ValueAt(v, v.loopValue);
    }
  } else {  // the far end of a ping-pong loop's backward half: the loop's first value, twice
    s0 = ValueAt(v, v.loopValue);
    s1 = s0;
  }
  int32_t sample = s0 + (((s1 - s0) * fraction) >> 15);
  out[0] += int64_t(sample) * v.gainLeft16;
  out[1] += int64_t(sample) * v.gainRight16;
  if (ramp) {
    v.gainLeft16 += v.rampLeft16;
    v.gainRight16 += v.rampRight16;
  }
  v.positionX32 += v.stepX32;
}

// Brings a position past the sample's end back into the loop, or ends the voice.
void WrapPosition(CardVoice& v) {
  uint64_t whole = v.positionX32 >> 32;
  uint64_t loopValues = CardLoopValues(v);
  if (loopValues == 0) {
    if (whole > v.lastValue) v.playing = 0;
    return;
  }
  uint64_t loopX32 = uint64_t(v.loopValue) << 32;
  uint64_t periodValues = PingPong(v) ? loopValues * 2 : loopValues;
  if (whole >= v.loopValue + periodValues)
    v.positionX32 = loopX32 + (v.positionX32 - loopX32) % (periodValues << 32);
}

void PrepareSlot(CardVoice& v, uint32_t rate) {
  if (v.stepRate != rate) {
    double step = v.valuesPerSecond * 4294967296.0 / rate;
    step = std::nearbyint(step);
    if (!(step <= MaximumStepX32)) step = MaximumStepX32;
    v.stepX32 = uint64_t(step);
    v.stepRate = rate;
  }
  if (v.targetLeft16 != v.rampToLeft16 || v.targetRight16 != v.rampToRight16) {
    int32_t frames = int32_t(CardRampFrames(rate));
    v.rampToLeft16 = v.targetLeft16;
    v.rampToRight16 = v.targetRight16;
    v.rampLeft16 = (v.rampToLeft16 - v.gainLeft16) / frames;
    v.rampRight16 = (v.rampToRight16 - v.gainRight16) / frames;
    v.rampFrames = uint32_t(frames);
  }
}

void MixSlot(CardVoice& v, int64_t* out, uint32_t frames) {
  const bool sixteen = (v.mode & mxm::ModeSixteenBit) != 0;
  const uint64_t loopValues = CardLoopValues(v);
  const bool pingPong = PingPong(v);
  uint32_t done = 0;
  while (done < frames && v.playing) {
    uint32_t count = frames - done;
    bool ramp = v.rampFrames > 0;
    if (ramp && v.rampFrames < count) count = v.rampFrames;
    if (!ramp && v.gainLeft16 == 0 && v.gainRight16 == 0) {
      if (v.releasing) {
        v.playing = 0;
        break;
      }
      // Silent: only the position moves, by the same steps the frames would take.
      v.positionX32 += v.stepX32 * count;
      WrapPosition(v);
      done += count;
      continue;
    }
    uint64_t whole = v.positionX32 >> 32;
    uint64_t run;
    if (whole < v.lastValue) {
      run = FramesBelow(v.positionX32, v.lastValue, v.stepX32);
      if (run > count) run = count;
      if (sixteen) {
        MixRunOf<true>(v, out + 2 * done, uint32_t(run), false, ramp);
      } else {
        MixRunOf<false>(v, out + 2 * done, uint32_t(run), false, ramp);
      }
    } else if (whole == v.lastValue || (pingPong && whole == v.lastValue + loopValues)) {
      run = 1;
      MixEdgeFrame(v, out + 2 * done, ramp);
    } else {  // inside the backward half of a ping-pong loop
      run = FramesBelow(v.positionX32, v.lastValue + loopValues, v.stepX32);
      if (run > count) run = count;
      if (sixteen) {
        MixRunOf<true>(v, out + 2 * done, uint32_t(run), true, ramp);
      } else {
        MixRunOf<false>(v, out + 2 * done, uint32_t(run), true, ramp);
      }
    }
    if (ramp) {
      v.rampFrames -= uint32_t(run);
      if (v.rampFrames == 0) {  // land exactly on the targets
        v.gainLeft16 = v.rampToLeft16;
        v.gainRight16 = v.rampToRight16;
      }
    }
    WrapPosition(v);
    done += uint32_t(run);
  }
  if (v.releasing && v.rampFrames == 0 && v.gainLeft16 == 0 && v.gainRight16 == 0) v.playing = 0;
}

inline int16_t Saturate(int64_t sum16) {
  int64_t value = (sum16 + 32768) >> 16;
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return int16_t(value);
}

}  // namespace

void CardMix(int16_t* out, uint32_t frames, uint32_t rate) {
  if (rate == 0) {
    std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
    return;
  }
  while (frames > 0) {
    uint32_t chunk = frames < ChunkFrames ? frames : ChunkFrames;
    std::memset(Accumulator, 0, size_t(chunk) * 2 * sizeof(int64_t));
    for (CardVoice& v : CardVoices) {
      if (!v.playing) continue;
      PrepareSlot(v, rate);
      MixSlot(v, Accumulator, chunk);
    }
    for (uint32_t i = 0; i < chunk * 2; i++) out[i] = Saturate(Accumulator[i]);
    out += chunk * 2;
    frames -= chunk;
  }
}
