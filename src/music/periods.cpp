// Periods and rates. Linear: 7680 - 4 per 1/16 semitone, 8363 Hz at 4608 (C-4), one octave per
// 768. Amiga: 1712 at C-4, 8363 * 1712 / period Hz. Powers of two come from tables built at
// compile time with plain arithmetic, so the rates are the same on every platform.
#include "music/periods.h"

#include "platform/numbers.h"

namespace {

constexpr double Ln2 = 0.69314718055994530942;

// e^x for 0 <= x < 1 by its series: only additions, products and quotients.
constexpr double Exp(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 30; k++) {
    term = term * x / k;
    sum = sum + term;
  }
  return sum;
}

template <int N>
struct PowerTable {
  double value[N];  // 2^(i / N)
};

template <int N>
constexpr PowerTable<N> MakePowers() {
  PowerTable<N> table{};
  for (int i = 0; i < N; i++) table.value[i] = Exp(Ln2 * i / N);
  return table;
}

constexpr PowerTable<768> Linear = MakePowers<768>();      // 1/64 semitone steps
constexpr PowerTable<192> Sixteenths = MakePowers<192>();  // 1/16 semitone steps

constexpr int32_t LinearTop = 7680;    // period of note 0 (C-0)
constexpr int32_t LinearWrap = 32 * 768;  // 32 octaves of linear periods
constexpr double AmigaC0 = 27392.0;    // 1712 * 16
constexpr int32_t TopSixteenth = 95 * 16 + 15;  // the highest pitch a snapped period reaches

// 2^(e / steps) for any integer e, from the table and a power of two.
template <int N>
double PowerOfTwo(const PowerTable<N>& table, int32_t e) {
  int32_t octave = e >= 0 ? e / N : -((-e + N - 1) / N);
  double value = table.value[e - octave * N];
  for (; octave > 0; octave--) value = value * 2.0;
  for (; octave < 0; octave++) value = value * 0.5;
  return value;
}

// Pitch in 1/16 semitones above C-0.
int32_t Sixteenth(int32_t note, int32_t finetune) { return note * 16 + (finetune >> 3); }

int32_t PeriodOfSixteenth(bool linear, int32_t k) {
  if (linear) return LinearTop - 4 * k;
  return RoundToInt32(AmigaC0 / PowerOfTwo(Sixteenths, k));
}

}  // namespace

int32_t NotePeriod(bool linear, int32_t note, int32_t finetune) {
  return PeriodOfSixteenth(linear, Sixteenth(note, finetune));
}

double PeriodFrequency(bool linear, int32_t period) {
  if (period <= 0) return 0.0;
  // On purpose, as in FastTracker II: a linear period's octave is a shift count that wraps at
  // 32, so from 32 octaves down (period 24,576) the pitch starts again 32 octaves higher.
  if (linear) return 8363.0 * PowerOfTwo(Linear, 4608 - period % LinearWrap);
  return 8363.0 * 1712.0 / period;
}

int32_t SnapPeriod(bool linear, int32_t period, int32_t finetune, int32_t semitones) {
  // The note whose half-semitone band above and below holds the period.
  int32_t note = 0;
  while (note < 119 && period < PeriodOfSixteenth(linear, Sixteenth(note, finetune) + 8)) note++;
  // On purpose, as in FastTracker II, the limit is fifteen sixteenths above B-7.
  int32_t k = Sixteenth(note + semitones, finetune);
  return PeriodOfSixteenth(linear, k < TopSixteenth ? k : TopSixteenth);
}
