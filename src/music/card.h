// The emulated sound card: 1 MiB of sample memory and 32 voices, each playing an 8- or 16-bit
// sample from that memory with forward or ping-pong loops, at a frequency, volume and panning
// the player sets once per tick. The mixer renders stereo between ticks. Written by the player
// (between ticks) and by the audio driver (mixing); no other state is shared.
// An XM module may bring more sample data than the card's 1 MiB: for it the memory is made as
// large as it needs (up to CardLargestMemoryBytes) at start-up, before anything plays.
#pragma once
#include <cstdint>

constexpr int CardVoiceCount = 32;
constexpr uint32_t CardStandardMemoryBytes = 1u << 20;   // the card's own: MXM and the show
constexpr uint32_t CardLargestMemoryBytes = 256u << 20;  // for XM modules

extern uint8_t* CardMemory;        // the sample data block, copied from address 0
extern uint32_t CardMemoryBytes;   // its size: CardStandardMemoryBytes unless made larger

// Makes the memory at least `bytes` large (keeping none of its contents when it grows). False
// beyond CardLargestMemoryBytes or when the memory cannot be had. Never call it while playing.
bool CardReserveMemory(uint64_t bytes);

// Starts (or restarts) a voice on a sample. start, loopStart and end are byte positions in card
// memory as in the module's sample records (end = the last value, also the loop end); mode uses
// the module's sample mode bits (16-bit, looped, ping-pong). offset is the first value to play,
// counted in values from start; an offset past the end leaves the voice silent.
void CardStartVoice(int voice, uint32_t start, uint32_t loopStart, uint32_t end, uint8_t mode,
                    uint32_t offset);
// Silences a voice at once (with a short ramp in the mixer, so without a click).
void CardStopVoice(int voice);
// Playback rate of the voice's sample in values per second.
void CardSetFrequency(int voice, double valuesPerSecond);
// volume: 0..65535 linear (65535 = full scale); panning 0..255, 128 the centre.
void CardSetVolume(int voice, uint16_t volume, uint8_t panning);
bool CardVoiceActive(int voice);
// Mixes `frames` stereo frames at `rate` into out (interleaved left, right).
void CardMix(int16_t* out, uint32_t frames, uint32_t rate);
// All voices silent and reset; memory and the ramp policy kept.
void CardReset();

// How the card spreads a change of a voice's gains, so that nothing clicks.
enum class CardRampPolicy : uint8_t {
  Short,        // every change over CardRampFrames (1.3 ms): the show's sound, the default
  FastTracker,  // FastTracker II's: 5 ms at a start and at a key-off's cut, any other change
                // over the whole tick to the next one
};
void CardSetRampPolicy(CardRampPolicy policy);
CardRampPolicy CardRampPolicyInForce();
// Under FastTracker whoever runs the player's ticks between mixes brackets each tick with these:
// CardTickBegins before it, CardTickEnds after it with the frames to the next tick, the output
// rate and a bit per voice whose key was released on this tick. Under Short they do nothing.
void CardTickBegins();
void CardTickEnds(uint32_t tickFrames, uint32_t rate, uint32_t keyOffVoices);
