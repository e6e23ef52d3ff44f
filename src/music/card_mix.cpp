// CardMix: renders the card's voices into stereo 16-bit frames at the output rate, with linear
// interpolation between sample values and gain ramps. All integer arithmetic, and the same
// output however the frames are split into calls.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "music/card.h"
#include "music/card_state.h"
#include "music/mxm_format.h"

namespace {

constexpr uint32_t ChunkFrames = 512;
constexpr int FractionShift = 17;  // the top 15 bits of the position's fraction interpolate
constexpr uint32_t FractionMask = 0x7FFF;
constexpr double MaximumStepX32 = 140737488355328.0;  // 2^47: 32,768 values per frame

// Sums of one chunk, left and right, in 1/256 of an output step: a value (16 bits) times a
// gain (at most 0.25 in 16.16, 15 bits) shifted down by 8 stays within 22 bits, so the 64 slots
// together fit 32 bits.
constexpr int ProductShift = 8;
static_assert(CardVoiceGain <= 0.25, "a larger gain needs a larger product shift");
int32_t Accumulator[ChunkFrames * 2];
int32_t CentreAccumulator[ChunkFrames];  // voices panned to the centre, added to both sides

inline int32_t ValueAt(const CardVoice& v, uint32_t value) {
  if (v.mode & mxm::ModeSixteenBit) {
    const uint8_t* p = CardMemory + v.startByte + 2 * value;
    return int16_t(uint16_t(p[0] | p[1] << 8));
  }
  return int32_t(int8_t(CardMemory[v.startByte + value])) * 256;
}

inline bool PingPong(const CardVoice& v) { return (v.mode & mxm::ModePingPong) != 0; }

// Linear interpolation between two neighbouring values at the position's fraction. 16-bit
// values use its top 15 bits; 8-bit values (-128..127) its top 7 bits, doubled, which keeps
// every step inside 16-bit arithmetic for the vector path below and is as fine as 8-bit data.
inline int32_t Interpolate16(int32_t s0, int32_t s1, uint64_t positionX32) {
  int32_t fraction = int32_t((positionX32 >> FractionShift) & FractionMask);
  return s0 + (((s1 - s0) * fraction) >> 15);
}
inline int32_t Interpolate8(int32_t s0, int32_t s1, uint64_t positionX32) {
  int32_t fraction14 = int32_t(uint32_t(positionX32) >> 25) * 2;
  return s0 * 256 + (s1 - s0) * fraction14;
}

// Frames from positionX32 until the position's whole part reaches limitValue (at least 1).
inline uint64_t FramesBelow(uint64_t positionX32, uint64_t limitValue, uint64_t stepX32) {
  if (stepX32 == 0) return UINT64_MAX;
  uint64_t distance = (limitValue << 32) - positionX32;
  return (distance + stepX32 - 1) / stepX32;
}

// Frames inside one stretch of contiguous values, read ascending (forward) or descending (the
// backward half of a ping-pong loop, where value = mirror - whole part). A voice whose two
// gains are equal (panned to the centre) is summed once into the centre bus, which the chunk's
// end adds to both sides: the same sums with one product less per frame.
template <bool Sixteen, bool Backward, bool Ramp, bool Centre>
void MixRun(CardVoice& v, int32_t* stereo, int32_t* centre, uint32_t frames) {
  const uint8_t* base = CardMemory + v.startByte;
  const int64_t mirror = int64_t(v.lastValue) * 2 + 1;
  uint64_t position = v.positionX32;
  const uint64_t step = v.stepX32;
  int32_t left = v.gainLeft16, right = v.gainRight16;
  const int32_t leftStep = v.rampLeft16, rightStep = v.rampRight16;
  for (uint32_t k = 0; k < frames; k++) {
    int64_t whole = int64_t(position >> 32);
    int64_t index = Backward ? mirror - whole : whole;
    int64_t nextIndex = Backward ? index - 1 : index + 1;
    int32_t sample;
    if constexpr (Sixteen) {
      int32_t s0 = int16_t(uint16_t(base[2 * index] | base[2 * index + 1] << 8));
      int32_t s1 = int16_t(uint16_t(base[2 * nextIndex] | base[2 * nextIndex + 1] << 8));
      sample = Interpolate16(s0, s1, position);
    } else {
      sample = Interpolate8(int8_t(base[index]), int8_t(base[nextIndex]), position);
    }
    if constexpr (Centre) {
      centre[k] += (sample * left) >> ProductShift;
    } else {
      stereo[2 * k] += (sample * left) >> ProductShift;
      stereo[2 * k + 1] += (sample * right) >> ProductShift;
    }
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

#if defined(__SSE2__)
// The commonest run, 8-bit values read forward at a steady gain, four frames at a time with
// SSE2: the same integer steps as MixRun, so the same sums to the bit.
template <bool Centre>
void MixForward8(CardVoice& v, int32_t* stereo, int32_t* centre, uint32_t frames) {
  const uint8_t* base = CardMemory + v.startByte;
  uint64_t position = v.positionX32;
  const uint64_t step = v.stepX32;
  const int16_t left = int16_t(v.gainLeft16), right = int16_t(v.gainRight16);
  const __m128i gains = Centre ? _mm_set_epi16(0, left, 0, left, 0, left, 0, left)
                               : _mm_set_epi16(0, right, 0, left, 0, right, 0, left);
  const uint32_t low = uint32_t(position), lowStep = uint32_t(step);
  __m128i fractions = _mm_set_epi32(int32_t(low + 3 * lowStep), int32_t(low + 2 * lowStep),
                                    int32_t(low + lowStep), int32_t(low));
  const __m128i fractionStep = _mm_set1_epi32(int32_t(4 * lowStep));
  uint32_t k = 0;
  for (; k + 4 <= frames; k += 4) {
    // Each frame's two neighbouring values as one little-endian word: first value low.
    uint64_t words = 0;
    for (int j = 0; j < 4; j++) {
      const uint8_t* p = base + (position >> 32);
      words |= uint64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8) << (16 * j);
      position += step;
    }
    __m128i pair = _mm_cvtsi64_si128(int64_t(words));
    __m128i s0 = _mm_srai_epi16(_mm_slli_epi16(pair, 8), 8);
    __m128i s1 = _mm_srai_epi16(pair, 8);
    __m128i fraction14 = _mm_slli_epi16(_mm_packs_epi32(_mm_srli_epi32(fractions, 25), fractions), 1);
    fractions = _mm_add_epi32(fractions, fractionStep);
    __m128i sample = _mm_add_epi16(_mm_slli_epi16(s0, 8), _mm_mullo_epi16(_mm_sub_epi16(s1, s0), fraction14));
    if constexpr (Centre) {
      __m128i wide = _mm_unpacklo_epi16(sample, _mm_setzero_si128());
      __m128i sum = _mm_srai_epi32(_mm_madd_epi16(wide, gains), ProductShift);
      __m128i* at = reinterpret_cast<__m128i*>(centre + k);
      _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), sum));
    } else {
      __m128i twice = _mm_unpacklo_epi16(sample, sample);
      __m128i first = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi32(twice, twice), gains), ProductShift);
      __m128i second = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi32(twice, twice), gains), ProductShift);
      __m128i* at = reinterpret_cast<__m128i*>(stereo + 2 * k);
      _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), first));
      _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), second));
    }
  }
  v.positionX32 = position;
  if (k < frames) MixRun<false, false, false, Centre>(v, stereo + 2 * k, centre + k, frames - k);
}
#endif

using MixRunFunction = void (*)(CardVoice&, int32_t*, int32_t*, uint32_t);
// Indexed by 16-bit, backward, ramp and centre, from the high bit down.
constexpr MixRunFunction MixRuns[16] = {
#if defined(__SSE2__)
    MixForward8<false>,                 MixForward8<true>,
#else
    MixRun<false, false, false, false>, MixRun<false, false, false, true>,
#endif
    MixRun<false, false, true, false>,  MixRun<false, false, true, true>,
    MixRun<false, true, false, false>,  MixRun<false, true, false, true>,
    MixRun<false, true, true, false>,   MixRun<false, true, true, true>,
    MixRun<true, false, false, false>,  MixRun<true, false, false, true>,
    MixRun<true, false, true, false>,   MixRun<true, false, true, true>,
    MixRun<true, true, false, false>,   MixRun<true, true, false, true>,
    MixRun<true, true, true, false>,    MixRun<true, true, true, true>,
};

void MixRunOf(CardVoice& v, int32_t* stereo, int32_t* centre, uint32_t frames, bool backward, bool ramp) {
  bool sixteen = (v.mode & mxm::ModeSixteenBit) != 0;
  bool centred = v.gainLeft16 == v.gainRight16 && (!ramp || v.rampLeft16 == v.rampRight16);
  MixRuns[(sixteen ? 8 : 0) | (backward ? 4 : 0) | (ramp ? 2 : 0) | (centred ? 1 : 0)](v, stereo, centre, frames);
}

// One frame at a loop or sample end, where the next value is not the neighbour in memory.
void MixEdgeFrame(CardVoice& v, int32_t* out, bool ramp) {
  uint64_t whole = v.positionX32 >> 32;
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
  int32_t sample = v.mode & mxm::ModeSixteenBit ? Interpolate16(s0, s1, v.positionX32)
                                                : Interpolate8(s0 >> 8, s1 >> 8, v.positionX32);
  out[0] += (sample * v.gainLeft16) >> ProductShift;
  out[1] += (sample * v.gainRight16) >> ProductShift;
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

void MixSlot(CardVoice& v, int32_t* out, int32_t* centre, uint32_t frames) {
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
      MixRunOf(v, out + 2 * done, centre + done, uint32_t(run), false, ramp);
    } else if (whole == v.lastValue || (pingPong && whole == v.lastValue + loopValues)) {
      run = 1;
      MixEdgeFrame(v, out + 2 * done, ramp);
    } else {  // inside the backward half of a ping-pong loop
      run = FramesBelow(v.positionX32, v.lastValue + loopValues, v.stepX32);
      if (run > count) run = count;
      MixRunOf(v, out + 2 * done, centre + done, uint32_t(run), true, ramp);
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

inline int16_t Saturate(int32_t sum) {
  int32_t value = (sum + (1 << (15 - ProductShift))) >> (16 - ProductShift);
  value = value > 32767 ? 32767 : value;
  value = value < -32768 ? -32768 : value;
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
    std::memset(Accumulator, 0, size_t(chunk) * 2 * sizeof(int32_t));
    std::memset(CentreAccumulator, 0, size_t(chunk) * sizeof(int32_t));
    for (CardVoice& v : CardVoices) {
      if (!v.playing) continue;
      PrepareSlot(v, rate);
      MixSlot(v, Accumulator, CentreAccumulator, chunk);
    }
    for (uint32_t i = 0; i < chunk; i++) {
      out[2 * i] = Saturate(Accumulator[2 * i] + CentreAccumulator[i]);
      out[2 * i + 1] = Saturate(Accumulator[2 * i + 1] + CentreAccumulator[i]);
    }
    out += chunk * 2;
    frames -= chunk;
  }
}
