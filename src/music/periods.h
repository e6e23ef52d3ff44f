// Pitch in FastTracker II's periods: note numbers to periods (linear or Amiga table), periods to
// playback rates, and snapping a period to the semitone grid (arpeggio, glissando).
#pragma once
#include <cstdint>

// The period of note index n (0 = C-0) with a finetune of -128..127 (1/128 semitone, of which
// only the top five bits count, as in FastTracker II).
int32_t NotePeriod(bool linear, int32_t note, int32_t finetune);
// Values per second for a period (0 for a period of 0 or less).
double PeriodFrequency(bool linear, int32_t period);
// The period `semitones` above the semitone nearest to `period` on the channel's finetune grid,
// at most 15/16 semitone above B-7.
int32_t SnapPeriod(bool linear, int32_t period, int32_t finetune, int32_t semitones);
