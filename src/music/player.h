// The music player's state and its tick-level interface. The state is one fixed-layout record
// placed at the start of the MusicWorkArea; MusicLoad writes it, the player's ticks (run by
// PlayerAdvanceTo on the timer, or by the audio renderer between mixes) update it, and
// MusicGetPosition/MusicGetTimer read it. Only the tick history is shared between threads.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/mxm_format.h"

constexpr uint32_t MusicWorkAreaBytes = 16384;
constexpr int64_t TempoTickTicks = 2983615;  // one player tick lasts this / BPM timer ticks
constexpr int TickHistoryLength = 128;       // power of two

// One channel event of a row, as the pattern reader hands it on.
struct RowEvent {
  uint8_t note;        // 0 none, 1..96, 97 key-off
  uint8_t instrument;  // 0 none
  uint8_t volume;      // volume-column byte, 0 none
  uint8_t effect;      // effect code (0x00..0x23 XM effects, 0x24..0x33 E0..EF)
  uint8_t param;
};
static_assert(sizeof(RowEvent) == 5);

// An envelope as the player walks it, as FastTracker II does: a tick counter that runs on every
// tick, the point it heads for (reached when the counter equals that point's position), and
// the value in 8.8 fixed point with its per-tick step. A sustain hold or the last point leave
// the step at 0 and the counter running past the point.
struct EnvelopeState {
  int32_t tick;       // -1 before the first tick
  int32_t value8;     // value << 8
  int32_t step8;      // added on ticks that reach no point
  uint8_t target;     // index of the point the counter heads for
  uint8_t reserved[3];
};
static_assert(sizeof(EnvelopeState) == 16);

// One channel of the replayer (XM semantics). Periods are FastTracker II periods (linear: 7680
// minus 64 per semitone from C-0; Amiga: 1712 at C-4); volumes 0..64, panning 0..255.
struct PlayerChannel {
  RowEvent event;             // the row's event (a note delay plays it later)
  uint8_t effect, param;      // the effect in force on this row
  uint8_t volumeColumn;       // the row's volume-column byte
  uint8_t instrumentNumber;   // the last valid instrument number given (0: none)
  uint8_t lastNote;           // the last note 1..96 given, for delays without a note
  uint8_t realNote;           // note index of the playing sample, after its relative note

  uint32_t instrumentOffset;  // record whose envelopes and auto-vibrato apply (0: none)
  uint32_t sampleOffset;      // record of the playing sample (0: none)
  int8_t relativeNote;        // of the playing sample, semitones
  int8_t finetune;            // of the playing sample, 1/128 semitone
  uint8_t volume;             // the channel's volume
  uint8_t outVolume;          // after tremolo and tremor
  uint8_t panning;
  uint8_t sampleVolume;       // defaults of the sample last started
  uint8_t samplePanning;
  uint8_t keyReleased;        // key-off given: sustain released, fade-out running

  int32_t period;             // slides act on it
  int32_t outPeriod;          // after vibrato, arpeggio and glissando
  int32_t targetPeriod;       // tone portamento's target
  uint16_t portaSpeed;        // tone portamento, periods per tick (shared by 3xx and Mx)
  uint8_t portaDirection;     // 0 none, 1 towards larger periods, 2 towards smaller ones
  uint8_t glissando;          // E3x

  // Effect memories, each apart as FastTracker II keeps them.
  uint8_t portaUpSpeed, portaDownSpeed;
  uint8_t finePortaUpSpeed, finePortaDownSpeed;
  uint8_t extraFineUpSpeed, extraFineDownSpeed;
  uint8_t volumeSlideSpeed, panningSlideSpeed, globalSlideSpeed;
  uint8_t fineVolumeUpSpeed, fineVolumeDownSpeed;
  uint8_t sampleOffsetMemory;
  uint8_t retrigSpeed, retrigVolume, retrigCounter;
  uint8_t tremorParam, tremorPosition;
  uint8_t vibratoSpeed, vibratoDepth, vibratoPosition;
  uint8_t tremoloSpeed, tremoloDepth, tremoloPosition;
  uint8_t waveControl;        // low nibble vibrato waveform, high nibble tremolo waveform
  uint8_t loopStartRow, loopCounter;  // E6x

  uint16_t fadeOutSpeed;      // of the instrument given last with a note
  uint8_t trigger;            // start the sample at this tick's card update
  uint8_t stop;               // stop the voice at this tick's card update
  int32_t fadeVolume;         // 32768 down to 0 after key-off
  uint32_t startOffset;       // first value of the next start (9xx)

  EnvelopeState volumeEnvelope, panningEnvelope;
  uint16_t autoVibratoAmp8;   // auto-vibrato depth << 8 reached by the sweep
  uint16_t autoVibratoSweep8; // added per tick until the depth is reached (0: reached)
  uint8_t autoVibratoPosition;
  uint8_t freshInstrument;    // a lone number given before any note, for the next note to take
  uint8_t noteGiven;          // a row or delay has given a note 1..96 (played or not)
  uint8_t delayNote;          // the last note 1..96 given, in range or not, for EDx without one

  // What the card gets this tick, computed in one place (ChannelUpdateOutput).
  double frequency;           // values per second
  int32_t finalPeriod;
  uint16_t finalVolume;       // 0..65535
  uint8_t finalPanning;       // 0..255
  uint8_t volumeTouched;      // the volume changed this tick: the final volume is computed anew
};
static_assert(sizeof(PlayerChannel) == 144);

// The time and position of one player tick, packed so the renderer's thread can publish it
// with one atomic store: bits 16..63 the tick's timer time, bits 0..15 its MusicPosition.
using TickRecord = uint64_t;

struct PlayerState {
  uint8_t header[mxm::HeaderBytes];  // the module's header, copied at load
  union {
    const uint8_t* image;            // the module image (offsets count from here)
    uint64_t imageSlot;              // keeps the layout the same in 32-bit builds
  };
  uint32_t imageBytes;
  uint16_t port;                     // card base port, 0: no card, nothing is sent
  uint8_t loaded;                    // 1 after a successful MusicLoad, 0: the silent stand-in
  uint8_t playing;                   // between MusicStart and MusicStop
  uint8_t rendererDrives;            // the audio renderer runs the ticks, not MusicGetPosition

  // Module facts, from the header.
  uint8_t linearPeriods;
  uint8_t keepChannelPanning;
  uint8_t channelCount;
  uint16_t orderCount;
  uint16_t restartOrder;
  uint16_t instrumentCount;
  int32_t minimumPeriod;
  int32_t maximumPeriod;

  // The clock.
  int64_t firstTickAt;    // timer ticks after MusicStart of tick 0
  int64_t nextTickTime;   // time of the next tick to run
  int64_t tickCount;      // ticks run since MusicStart
  int32_t firstTickTicks; // P0: the first tick's length at the initial tempo

  // The sequencer (FastTracker II's song position logic).
  uint32_t order;              // order index of the current row
  uint32_t row;                // the current row
  uint32_t patternOffset;      // the current pattern
  uint32_t patternRows;        // its row count
  uint32_t cursorRow;          // a row of the current pattern whose start is known...
  uint32_t cursorOffset;       // ...and that start
  uint8_t speed;               // ticks per row
  uint8_t tempo;               // BPM
  uint8_t timer;               // counts a row's ticks down to 1
  uint8_t tick;                // tick index within the row (0 reads the row)
  uint8_t breakRow;            // row to land on after a break, jump or loop
  uint8_t breakFlag;           // E6x asked to go back within the pattern
  uint8_t jumpFlag;            // B or D asked to leave the pattern
  uint8_t patternDelay;        // EEx: rows to repeat, set this row
  uint8_t patternDelayLeft;    // repeats still to come
  uint8_t globalVolume;        // 0..64
  uint16_t jumpOrder;          // B's order; 0xFFFF: none (the next order)

  RowEvent rowEvents[mxm::MaxChannels];
  PlayerChannel channels[mxm::MaxChannels];

  std::atomic<uint32_t> historyCount;  // ticks published
  std::atomic<TickRecord> history[TickHistoryLength];
};
static_assert(sizeof(PlayerState) <= MusicWorkAreaBytes, "the player's state must fit its area");

extern PlayerState* Player;  // points into the MusicWorkArea after MusicLoad

// The timer time of the next player tick (timer ticks since MusicStart).
int64_t PlayerNextTickTime();
// Runs the tick at PlayerNextTickTime: at a row's first tick reads the row, runs the effects,
// moves the song position, computes every channel's frequency, volume and panning and, with a
// card, sets the card's voices. Then schedules the next tick.
void PlayerTick();
// Runs every tick due at or before time t.
void PlayerAdvanceTo(int64_t t);
// MusicPosition of the latest tick at or before t (0 before tick 0), from the tick history.
uint16_t PlayerPositionAt(int64_t t);
// With on set, MusicGetPosition stops running ticks itself and only reads the history: the
// audio renderer runs them interleaved with its mixing.
void PlayerAttachRenderer(bool on);

// The pattern reader: the event of every channel of the row starting at `offset`, and the
// offset of the next row.
uint32_t ReadRow(const uint8_t* image, uint32_t offset, int channelCount, RowEvent* events);
uint32_t SkipRow(const uint8_t* image, uint32_t offset, int channelCount);

// The sequencer: back to the start of the song at `order`, and the effects that move the song
// position or its clock (F, B, D, E6x, EEx), run on a row's first tick in channel order.
void ResetSong(int order);
void SongRowEffect(PlayerChannel& channel, uint8_t effect, uint8_t param);

// The replayer's share of a tick (channel.cpp and friends).
void ResetChannels();
void ChannelRowStart(PlayerChannel& channel, const RowEvent& event);  // a row's first tick
void ChannelTickEffects(PlayerChannel& channel);                      // every other tick
void ChannelUpdateOutput(PlayerChannel& channel);                     // envelopes, final values
void SendChannelsToCard();
void SilenceCard();
