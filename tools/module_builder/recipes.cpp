// The instrument recipes: drums are one-shot samples made for 16,726 values per second (note
// C-5 plays them at their own rate); tones are whole cycles of 64 values (note names then give
// the true pitch) ending in a loop of whole cycles, so the loop joins without a click.
#include "recipes.h"

#include <cmath>
#include <cstdlib>

#include "platform/numbers.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int CycleValues = 64;
// A 64-value cycle at C-4's 8,363 values per second is an octave low: lift it by 12 semitones.
constexpr int16_t CyclePitch = 12 * 256;

// sin(2 pi turns) by a Taylor series on a quarter turn: only additions and multiplications,
// so the result does not depend on the maths library.
double SineTurns(double turns) {
  double r = turns - std::floor(turns);
  double sign = 1.0;
  if (r >= 0.5) {
    r = r - 0.5;
    sign = -1.0;
  }
  if (r > 0.25) r = 0.5 - r;
  double a = r * 2.0 * Pi;
  double a2 = a * a;
  double term = a, sum = a;
  for (int k = 1; k <= 8; k++) {
    term = -term * a2 / double((2 * k) * (2 * k + 1));
    sum = sum + term;
  }
  return sign * sum;
}

struct Noise {
  uint32_t state = 0x2F6B1A3Du;
  double Next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(int32_t(state)) / 2147483648.0;
  }
};

// Band-limited sawtooth at phase x (turns) with `harmonics` partials, peak about 1.
double Saw(double x, int harmonics) {
  double sum = 0.0;
  for (int k = 1; k <= harmonics; k++) sum = sum + SineTurns(x * k) / double(k);
  return sum * (2.0 / Pi);
}

int16_t To8Bit(double value) {
  if (value > 1.0) value = 1.0;
  if (value < -1.0) value = -1.0;
  return int16_t(RoundToInt32(value * 127.0));
}

struct Reader {
  const RecipeParameters& parameters;
  std::string& error;
  double Number(const char* name, double fallback, double low, double high) {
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
};

void Kick(Reader& in, mxm::SampleModel& sample) {
  int length = int(in.Number("length", 3400, 16, 65536));
  double startHz = in.Number("start", 170, 20, 2000), endHz = in.Number("end", 42, 20, 2000);
  double pitchFall = in.Number("pitchfall", 0.9965, 0.5, 1), fall = in.Number("fall", 0.99945, 0.5, 1);
  double drive = in.Number("drive", 1.6, 0.1, 10);
  double phase = 0.0, sweep = 1.0, level = 1.0;
  Noise noise;
  for (int n = 0; n < length; n++) {
    double hz = endHz + (startHz - endHz) * sweep;
    double click = n < 40 ? noise.Next() * 0.4 * (40 - n) / 40.0 : 0.0;
    double value = (SineTurns(phase) * level + click) * drive;
    sample.values.push_back(To8Bit(value * 0.85));
    phase = phase + hz / 16726.0;
    sweep = sweep * pitchFall;
    level = level * fall;
  }
}

void Snare(Reader& in, mxm::SampleModel& sample) {
  int length = int(in.Number("length", 4000, 16, 65536));
  double toneHz = in.Number("tone", 185, 20, 2000);
  double toneFall = in.Number("tonefall", 0.9975, 0.5, 1), noiseFall = in.Number("noisefall", 0.99935, 0.5, 1);
  double drive = in.Number("drive", 1, 0.1, 10);  // gain before the 8-bit limit: louder, then harder
  double phase = 0.0, tone = 0.8, hiss = 0.75, low = 0.0;
  Noise noise;
  for (int n = 0; n < length; n++) {
    double white = noise.Next();
    low = low + (white - low) * 0.6;  // takes the harshest top off the noise
    double value = SineTurns(phase) * tone + low * hiss;
    sample.values.push_back(To8Bit(value * drive));
    phase = phase + (toneHz * (1.0 + 0.3 * tone)) / 16726.0;
    tone = tone * toneFall;
    hiss = hiss * noiseFall;
  }
}

void Hat(Reader& in, mxm::SampleModel& sample) {
  int length = int(in.Number("length", 1500, 16, 65536));
  double fall = in.Number("fall", 0.9962, 0.5, 1);
  // tail=T, tailfall=F: a second, slower decay under the first (T of the level), so that the
  // hats tuned down ring on like a cymbal while the next hat note cuts the tuned-up ones short.
  double tail = in.Number("tail", 0, 0, 1), tailFall = in.Number("tailfall", 0.9995, 0.5, 1);
  double level = 0.9 * (1.0 - tail), tailLevel = 0.9 * tail, previous = 0.0;
  Noise noise;
  for (int n = 0; n < length; n++) {
    double white = noise.Next();
    double high = white - previous;  // first difference: a plain high-pass
    previous = white;
    sample.values.push_back(To8Bit(high * 0.5 * (level + tailLevel)));
    level = level * fall;
    tailLevel = tailLevel * tailFall;
  }
}

// A plucked saw: every cycle loses some brightness; the last cycle loops.
void Bass(Reader& in, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 48, 1, 1024));
  int harmonics = int(in.Number("harmonics", 14, 1, 31));
  double darken = in.Number("darken", 0.93, 0.1, 1);
  for (int c = 0; c < cycles; c++) {
    double keep = 1.0;
    for (int i = 0; i < c; i++) keep = keep * darken;
    for (int n = 0; n < CycleValues; n++) {
      double x = double(n) / CycleValues, sum = 0.0, weight = 1.0;
      for (int k = 1; k <= harmonics; k++) {
        sum = sum + SineTurns(x * k) / double(k) * weight;
        weight = weight * (0.55 + 0.45 * keep);
      }
      sample.values.push_back(To8Bit(sum * 0.5));
    }
  }
  sample.looped = true;
  sample.loopStartValue = uint32_t((cycles - 1) * CycleValues);
  sample.relativePitch = CyclePitch;
}

// A pulse whose width swings once over the looped second half.
void Lead(Reader& in, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 128, 2, 1024));
  int swing = int(in.Number("swing", 64, 1, 1024));
  int harmonics = int(in.Number("harmonics", 12, 1, 31));
  for (int c = 0; c < cycles; c++) {
    double width = 0.5 + 0.36 * SineTurns(double(c % swing) / swing);
    for (int n = 0; n < CycleValues; n++) {
      double x = double(n) / CycleValues;
      double value = Saw(x, harmonics) - Saw(x + width, harmonics);
      sample.values.push_back(To8Bit(value * 0.42));
    }
  }
  sample.looped = true;
  sample.loopStartValue = uint32_t((cycles - swing) * CycleValues);
  sample.relativePitch = CyclePitch;
}

// Three saws a few cents apart and one an octave up, all whole cycles of the looped length.
void Pad(Reader& in, mxm::SampleModel& sample) {
  int cycles = int(in.Number("cycles", 256, 4, 1024));
  int harmonics = int(in.Number("harmonics", 9, 1, 31));
  int length = cycles * CycleValues;
  for (int n = 0; n < length; n++) {
    double t = double(n) / length;
    double value = Saw(t * cycles, harmonics) + Saw(t * (cycles - 1), harmonics) +
                   Saw(t * (cycles + 1), harmonics) + 0.5 * Saw(t * (2 * cycles + 1), harmonics / 2);
    sample.values.push_back(To8Bit(value * 0.24));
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
  if (recipe == "kick") Kick(in, sample);
  else if (recipe == "snare") Snare(in, sample);
  else if (recipe == "hat") Hat(in, sample);
  else if (recipe == "bass") Bass(in, sample);
  else if (recipe == "lead") Lead(in, sample);
  else if (recipe == "pad") Pad(in, sample);
  else error = "unknown recipe '" + recipe + "'";
  // taper=N: a one-shot's last N values fade out along a half cosine, so it ends at silence
  // instead of stepping to it.
  int taper = int(in.Number("taper", 0, 0, 65536));
  if (error.empty() && taper > 0 && !sample.looped) {
    size_t count = sample.values.size(), span = size_t(taper) < count ? size_t(taper) : count;
    for (size_t i = 0; i < span; i++) {
      double keep = 0.5 + 0.5 * SineTurns(0.25 + 0.5 * double(i + 1) / double(span));
      int16_t& value = sample.values[count - span + i];
      value = int16_t(RoundToInt32(double(value) * keep));
    }
  }
  return error.empty();
}
