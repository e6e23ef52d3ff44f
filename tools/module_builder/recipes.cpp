// The instrument recipes. Drums are one-shot samples made for note C-5: `up=K` stores them K
// semitones above 16,726 values per second (C-5 then plays them at that rate), so the noise of
// snares and cymbals reaches up to 16 kHz. Tones are whole cycles of 64 values (note names
// then give the true pitch) ending in a loop of whole cycles, so the loop joins without a
// click. Times are in seconds, frequencies in Hz.
#include "recipes.h"

#include <cmath>
#include <cstdlib>

#include "builder_maths.h"
#include "platform/numbers.h"
#include "soundfont.h"

namespace {

constexpr double BaseRate = 16726.0;  // C-5 of an untransposed sample
constexpr int CycleValues = 64;
// A 64-value cycle at C-4's 8,363 values per second is an octave low: lift it by 12 semitones.
constexpr int16_t CyclePitch = 12 * 256;

// e^x for x <= 0 the same way: halve x until it is small, sum the series, square back.
double Exp(double x) {
  int halvings = 0;
  while (x < -0.5) {
    x = x * 0.5;
    halvings++;
  }
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 12; k++) {
    term = term * x / double(k);
    sum = sum + term;
  }
  for (int i = 0; i < halvings; i++) sum = sum * sum;
  return sum;
}

// The factor per value of a decay with time constant `seconds` at `rate` values a second.
double DecayFactor(double seconds, double rate) { return Exp(-1.0 / (seconds * rate)); }
// The coefficient of a one-pole low-pass at `hz`.
double PoleCoefficient(double hz, double rate) { return 1.0 - Exp(-2.0 * Pi * hz / rate); }

// A gentle limit: about x for small x, approaching 1 for large ones.
double SoftClip(double x) { return x / std::sqrt(1.0 + x * x); }

struct Noise {
  uint32_t state = 0x2F6B1A3Du;
  double Next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(int32_t(state)) / 2147483648.0;
  }
};

// The six detuned square waves of an analogue cymbal, as phases stepped per value.
struct Metal {
  double phase[6] = {0.0, 0.17, 0.41, 0.63, 0.29, 0.87};
  double step[6];
  Metal(double scale, double rate) {
    const double hz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (int i = 0; i < 6; i++) step[i] = hz[i] * scale / rate;
  }
  double Next() {
    double sum = 0.0;
    for (int i = 0; i < 6; i++) {
      sum = sum + (phase[i] < 0.5 ? 1.0 : -1.0);
      phase[i] = phase[i] + step[i];
      if (phase[i] >= 1.0) phase[i] = phase[i] - 1.0;
    }
    return sum / 6.0;
  }
};

// Two one-pole high-passes in a row.
struct HighPass {
  double a, low1 = 0.0, low2 = 0.0;
  HighPass(double hz, double rate) : a(PoleCoefficient(hz, rate)) {}
  double Next(double x) {
    low1 = low1 + (x - low1) * a;
    double y = x - low1;
    low2 = low2 + (y - low2) * a;
    return y - low2;
  }
};

// Band-limited sawtooth at phase x (turns) with `harmonics` partials, peak about 1.
double Saw(double x, int harmonics) {
  double sum = 0.0;
  for (int k = 1; k <= harmonics; k++) sum = sum + SineTurns(x * k) / double(k);
  return sum * (2.0 / Pi);
}

struct Reader {
  const RecipeParameters& parameters;
  std::string& error;
  double Number(const char* name, double fallback, double low, double high) {
    return RecipeNumber(parameters, name, fallback, low, high, error);
  }
};

// Where a one-shot is stored: `up` semitones above C-5's rate.
double OneShotRate(Reader& in, mxm::SampleModel& sample) {
  int up = int(in.Number("up", 0, 0, 12));
  sample.relativePitch = int16_t(up * 256);
  return BaseRate * SemitoneRatio[up];
}

// A sine whose pitch falls from `start` to `end`, with a short bright click at its front.
void Kick(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  double rate = OneShotRate(in, sample);
  int length = int(in.Number("length", 0.3, 0.01, 2) * rate);
  double startHz = in.Number("start", 200, 20, 2000), endHz = in.Number("end", 45, 20, 2000);
  double sweepFall = DecayFactor(in.Number("sweep", 0.03, 0.001, 1), rate);
  double fall = DecayFactor(in.Number("decay", 0.15, 0.005, 2), rate);
  double drive = in.Number("drive", 1.2, 0.1, 10);
  double clickHz = in.Number("clickhz", 3000, 200, 8000);
  double clickFall = DecayFactor(in.Number("click", 0.0012, 0.0001, 0.02), rate);
  double clickLevel = in.Number("clicklevel", 0.45, 0, 2);
  double phase = 0.0, clickPhase = 0.0, sweep = 1.0, level = 1.0, clickEnvelope = clickLevel;
  Noise noise;
  HighPass bright(1500, rate);
  for (int n = 0; n < length; n++) {
    double hz = endHz + (startHz - endHz) * sweep;
    double click = (SineTurns(clickPhase) * 0.7 + bright.Next(noise.Next()) * 0.6) * clickEnvelope;
    out.push_back(SoftClip((SineTurns(phase) * level) * drive) + click);
    phase = phase + hz / rate;
    clickPhase = clickPhase + clickHz / rate;
    sweep = sweep * sweepFall;
    level = level * fall;
    clickEnvelope = clickEnvelope * clickFall;
  }
}

// Two body partials under bright noise and a short snap.
void Snare(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  double rate = OneShotRate(in, sample);
  int length = int(in.Number("length", 0.25, 0.01, 2) * rate);
  double tone1 = in.Number("tone", 185, 20, 2000), tone2 = in.Number("tone2", 330, 20, 4000);
  double toneFall = DecayFactor(in.Number("tonedecay", 0.05, 0.002, 1), rate);
  double noiseFall = DecayFactor(in.Number("noisedecay", 0.07, 0.002, 2), rate);
  double snapFall = DecayFactor(in.Number("snap", 0.008, 0.0005, 0.1), rate);
  double brightHz = in.Number("bright", 1200, 100, 10000);
  double drive = in.Number("drive", 1.3, 0.1, 10);
  double phase1 = 0.0, phase2 = 0.0, tone = 1.0, hiss = 1.0, snap = 1.0;
  Noise noise;
  HighPass bright(brightHz, rate);
  for (int n = 0; n < length; n++) {
    double white = noise.Next();
    double body = SineTurns(phase1) * 0.55 + SineTurns(phase2) * 0.3;
    double value =
        body * tone + bright.Next(white) * (1.1 * hiss + 0.8 * snap) + white * 0.15 * hiss;
    out.push_back(SoftClip(value * drive));
    double bend = 1.0 + 0.2 * tone;  // the skin's pitch drops as it settles
    phase1 = phase1 + tone1 * bend / rate;
    phase2 = phase2 + tone2 * bend / rate;
    tone = tone * toneFall;
    hiss = hiss * noiseFall;
    snap = snap * snapFall;
  }
}

// Noise and metal through a high-pass: a closed hat as a one-shot (`decay`), or an open hat
// or crash as a bright `attack` followed by a loop of `loop` seconds, the volume envelope then
// doing the decay. The loop is the noise crossfaded with the noise one loop length earlier, so
// its end runs into its start without a seam.
void Cymbal(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  double rate = OneShotRate(in, sample);
  double highHz = in.Number("high", 6000, 100, 15000), metalLevel = in.Number("metal", 0.4, 0, 1);
  double metalScale = in.Number("metalscale", 8, 0.5, 40);
  double loopSeconds = in.Number("loop", 0, 0, 1);
  int attack = int(in.Number("attack", 0.02, 0.001, 2) * rate);
  double attackFall = DecayFactor(in.Number("decay", 0.02, 0.001, 2), rate);
  double boost = in.Number("boost", 1.0, 0, 4);
  int loop = int(loopSeconds * rate);
  Noise noise;
  Metal metal(metalScale, rate);
  HighPass filter(highHz, rate);
  std::vector<double> raw;
  for (int n = 0; n < attack + loop; n++)
    raw.push_back(filter.Next(noise.Next() * (1.0 - metalLevel) + metal.Next() * metalLevel));
  if (loop == 0) {
    double level = 1.0;
    for (int n = 0; n < attack; n++, level = level * attackFall)
      out.push_back(raw[size_t(n)] * 2.2 * level);
    return;
  }
  // The attack falls from 1 + boost to 1, where the loop takes over at the same level.
  double extra = boost;
  for (int n = 0; n < attack; n++, extra = extra * attackFall)
    out.push_back(raw[size_t(n)] * 2.2 * (1.0 + extra));
  for (int i = 0; i < loop; i++) {
    double t = double(i) / double(loop);
    double earlier = attack + i - loop >= 0 ? raw[size_t(attack + i - loop)] : 0.0;
    out.push_back((raw[size_t(attack + i)] * std::sqrt(1.0 - t) + earlier * std::sqrt(t)) * 2.2);
  }
  sample.looped = true;
  sample.loopStartValue = uint32_t(attack);
}

// A plucked saw over a sine an octave down: the first `pluck` cycles lose brightness, then a
// loop of `cycles` cycles in which two saws a cycle apart beat against the main one.
void Bass(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  int pluck = int(in.Number("pluck", 12, 0, 256));
  int cycles = 2 * int(in.Number("cycles", 64, 2, 512) / 2);
  int harmonics = int(in.Number("harmonics", 20, 1, 31));
  double darken = in.Number("darken", 0.85, 0.1, 1), sub = in.Number("sub", 0.6, 0, 2);
  double detune = in.Number("detune", 0.35, 0, 1);
  int total = pluck + cycles;
  for (int c = 0; c < total; c++) {
    double keep = 1.0;
    for (int i = 0; i < c && i < pluck; i++) keep = keep * darken;
    for (int n = 0; n < CycleValues; n++) {
      double t = double(c) + double(n) / CycleValues, main = 0.0, weight = 1.0;
      for (int k = 1; k <= harmonics; k++) {
        main = main + SineTurns(t * k) / double(k) * weight;
        weight = weight * (0.5 + 0.45 * keep);
      }
      double up = t * double(cycles + 1) / double(cycles);
      double down = t * double(cycles - 1) / double(cycles);
      double beat = Saw(up, harmonics / 2) + Saw(down, harmonics / 2);
      out.push_back(main * 0.42 + beat * detune * 0.3 + SineTurns(t * 0.5) * sub);
    }
  }
  sample.looped = true;
  sample.loopStartValue = uint32_t(pluck * CycleValues);
  sample.relativePitch = CyclePitch;
}

// A pulse whose width swings once over the looped second half.
void Lead(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 128, 2, 1024));
  int swing = int(in.Number("swing", 64, 1, 1024));
  int harmonics = int(in.Number("harmonics", 12, 1, 31));
  for (int c = 0; c < cycles; c++) {
    double width = 0.5 + 0.36 * SineTurns(double(c % swing) / swing);
    for (int n = 0; n < CycleValues; n++) {
      double x = double(n) / CycleValues;
      out.push_back((Saw(x, harmonics) - Saw(x + width, harmonics)) * 0.42);
    }
  }
  sample.looped = true;
  sample.loopStartValue = uint32_t((cycles - swing) * CycleValues);
  sample.relativePitch = CyclePitch;
}

// A hollow reed: odd partials whose brightness breathes once over the loop, and a little of
// the even ones.
void Reed(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 32, 2, 1024));
  int harmonics = int(in.Number("harmonics", 15, 1, 31));
  for (int c = 0; c < cycles; c++) {
    double open = 0.6 + 0.3 * SineTurns(double(c) / cycles);
    for (int n = 0; n < CycleValues; n++) {
      double x = double(n) / CycleValues, sum = 0.0, weight = 1.0;
      for (int k = 1; k <= harmonics; k++) {
        double even = k % 2 == 0 ? 0.25 : 1.0;
        sum = sum + SineTurns(x * k) / double(k) * weight * even;
        weight = weight * open;
      }
      out.push_back(sum * 0.8);
    }
  }
  sample.looped = true;
  sample.loopStartValue = 0;
  sample.relativePitch = CyclePitch;
}

// Three saws a few cents apart and one an octave up, all whole cycles of the looped length.
void Pad(Reader& in, std::vector<double>& out, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 256, 4, 1024));
  int harmonics = int(in.Number("harmonics", 9, 1, 31));
  int length = cycles * CycleValues;
  for (int n = 0; n < length; n++) {
    double t = double(n) / length;
    double value = Saw(t * cycles, harmonics) + Saw(t * (cycles - 1), harmonics) +
                   Saw(t * (cycles + 1), harmonics) + 0.5 * Saw(t * (2 * cycles + 1), harmonics / 2);
    out.push_back(value * 0.24);
  }
  sample.looped = true;
  sample.loopStartValue = 0;
  sample.relativePitch = CyclePitch;
}

}  // namespace

bool SynthesizeSample(const std::string& recipe, const RecipeParameters& parameters,
                      mxm::SampleModel& sample, std::string& error) {
  Reader in{parameters, error};
  error.clear();
  sample.values.clear();
  std::vector<double> out;
  if (recipe == "kick") Kick(in, out, sample);
  else if (recipe == "snare") Snare(in, out, sample);
  else if (recipe == "cymbal") Cymbal(in, out, sample);
  else if (recipe == "bass") Bass(in, out, sample);
  else if (recipe == "lead") Lead(in, out, sample);
  else if (recipe == "reed") Reed(in, out, sample);
  else if (recipe == "pad") Pad(in, out, sample);
  else if (recipe == "sf2") SoundFontSample(parameters, out, sample, error);
  else error = "unknown recipe '" + recipe + "'";
  // gain=G scales the sound before it is stored; taper=S: a one-shot's last S seconds fade out
  // along a half cosine, so it ends at silence instead of stepping to it.
  double gain = in.Number("gain", 1, 0, 8);
  double taperSeconds = in.Number("taper", 0, 0, 4);
  bool sixteen = in.Number("bits", 8, 8, 16) > 8;
  if (recipe == "sf2" && taperSeconds > 0) error = "a font's sample fades with fade=, not taper=";
  if (!error.empty()) return false;
  size_t count = out.size();
  if (taperSeconds > 0 && !sample.looped) {
    double rate = BaseRate * SemitoneRatio[sample.relativePitch / 256];
    size_t span = size_t(taperSeconds * rate);
    if (span > count) span = count;
    for (size_t i = 0; i < span; i++)
      out[count - span + i] =
          out[count - span + i] * (0.5 + 0.5 * SineTurns(0.25 + 0.5 * double(i + 1) / double(span)));
  }
  sample.sixteenBit = sixteen;
  double full = sixteen ? 32767.0 : 127.0;
  for (double value : out) {
    value = value * gain;
    if (value > 1.0) value = 1.0;
    if (value < -1.0) value = -1.0;
    sample.values.push_back(int16_t(RoundToInt32(value * full)));
  }
  return true;
}

double RecipeNumber(const RecipeParameters& parameters, const char* name, double fallback, double low,
                    double high, std::string& error) {
  auto found = parameters.find(name);
  if (found == parameters.end()) return fallback;
  char* end = nullptr;
  double value = std::strtod(found->second.c_str(), &end);
  if (end == found->second.c_str() || *end || !(value >= low && value <= high)) {
    error = std::string("recipe parameter ") + name + "=" + found->second + " is not a number in range";
    return fallback;
  }
  return value;
}
