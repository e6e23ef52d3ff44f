// Sampled instruments cut from a SoundFont 2 file: one sample found by its name in the font's
// sample headers, cut, resampled with a windowed sinc to a rate a whole number of semitones from
// C-4's 8,363 values a second (the sample's relative pitch then puts its root key on its note),
// and either faded at its end (a one-shot) or looped where the font loops it, the loop's end
// crossfaded into what precedes its start so it joins without a click.
#include "soundfont.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "builder_maths.h"
#include "module/module_file.h"
#include "music/mxm_format.h"

namespace {

constexpr double C4Rate = 8363.0;
constexpr const char* DefaultFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

double Semitones(int k) {
  double octave = 1.0;
  while (k < 0) k += 12, octave = octave * 0.5;
  while (k >= 12) k -= 12, octave = octave * 2.0;
  return SemitoneRatio[k] * octave;
}

// e^x for small |x| by its series: only additions and multiplications.
double SmallExp(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 16; k++) {
    term = term * x / double(k);
    sum = sum + term;
  }
  return sum;
}

struct Font {
  std::string path;
  std::vector<uint8_t> bytes;
  size_t samplesAt = 0, sampleBytes = 0, headersAt = 0, headerBytes = 0;
};

// The chunks of a RIFF list from `at` to `end`: calls found(id, data offset, size) for each.
template <typename Found>
bool Chunks(const std::vector<uint8_t>& b, size_t at, size_t end, Found found) {
  while (at + 8 <= end) {
    size_t size = mxm::Read32(&b[at + 4]);
    if (size > end - at - 8) return false;
    found(std::string(reinterpret_cast<const char*>(&b[at]), 4), at + 8, size);
    at += 8 + size + (size & 1);
  }
  return true;
}

// Loads a font once per run: the builder reads several samples from the same file.
const Font* LoadFont(const std::string& path, std::string& error) {
  static Font font;
  if (font.path == path && !font.bytes.empty()) return &font;
  font = Font();
  if (!mxm::ReadWholeFile(path.c_str(), font.bytes, error) || font.bytes.size() < 12 ||
      std::memcmp(&font.bytes[0], "RIFF", 4) || std::memcmp(&font.bytes[8], "sfbk", 4)) {
    error = "cannot read the SoundFont " + path;
    return nullptr;
  }
  const std::vector<uint8_t>& b = font.bytes;
  bool ok = Chunks(b, 12, b.size(), [&](const std::string& id, size_t at, size_t size) {
    if (id != "LIST" || size < 4) return;
    Chunks(b, at + 4, at + size, [&](const std::string& inner, size_t innerAt, size_t innerSize) {
      if (inner == "smpl") font.samplesAt = innerAt, font.sampleBytes = innerSize;
      if (inner == "shdr") font.headersAt = innerAt, font.headerBytes = innerSize;
    });
  });
  if (!ok || !font.sampleBytes || !font.headerBytes) {
    error = "no samples in the SoundFont " + path;
    font.bytes.clear();
    return nullptr;
  }
  font.path = path;
  return &font;
}

// Note names as the score writes them ("C-4", "F#2"); returns semitones above C-0, or -1.
int NoteNumber(const std::string& text) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (text.size() != 3 || text[2] < '0' || text[2] > '8') return -1;
  for (int i = 0; i < 12; i++)
    if (text.compare(0, 2, names[i]) == 0) return (text[2] - '0') * 12 + i;
  return -1;
}

// The windowed-sinc value of `source` at position x (in source values), low-passed at `cutoff`
// of the source's Nyquist frequency over `half` source values each side.
double Interpolate(const std::vector<double>& source, double x, double cutoff, int half) {
  long centre = long(std::floor(x));
  double sum = 0.0;
  for (long i = centre - half + 1; i <= centre + half; i++) {
    if (i < 0 || i >= long(source.size())) continue;
    double t = x - double(i);
    double u = t / double(half);
    if (u <= -1.0 || u >= 1.0) continue;
    double window = 0.42 + 0.5 * SineTurns(0.25 + 0.5 * u) + 0.08 * SineTurns(0.25 + u);
    double ct = cutoff * t;
    double sinc = ct == 0.0 ? 1.0 : SineTurns(0.5 * ct) / (Pi * ct);
    sum = sum + source[size_t(i)] * cutoff * sinc * window;
  }
  return sum;
}

}  // namespace

// sample=NAME (spaces written as '_'), root=NOTE the note it sounds at its own rate, rate=HZ
// about the rate to store it at, start= and length= the seconds kept, fade= the seconds a
// one-shot fades out over at its end, loop=1 keeps the font's loop, crossfaded over xfade=
// seconds (loopend= ends it sooner); band= the share of the stored rate's Nyquist frequency kept
// (0.92), cents= tunes it further, drive= drives it into a gentle limit, font=PATH another
// SoundFont.
bool SoundFontSample(const RecipeParameters& p, std::vector<double>& out, mxm::SampleModel& sample,
                     std::string& error) {
  auto text = [&](const char* key, const char* fallback) {
    auto found = p.find(key);
    return found == p.end() ? std::string(fallback) : found->second;
  };
  std::string name = text("sample", "");
  for (char& c : name)
    if (c == '_') c = ' ';
  int root = NoteNumber(text("root", "C-4"));
  if (name.empty() || name.size() > 20) return error = "sample=NAME of a font's sample is needed", false;
  if (root < 0) return error = "root=NOTE, not '" + text("root", "") + "'", false;
  double wanted = RecipeNumber(p, "rate", 22050, 2000, 48000, error);
  double startSeconds = RecipeNumber(p, "start", 0, 0, 60, error);
  double lengthSeconds = RecipeNumber(p, "length", 0, 0, 60, error);
  double fadeSeconds = RecipeNumber(p, "fade", 0, 0, 10, error);
  double crossSeconds = RecipeNumber(p, "xfade", 0.01, 0, 2, error);
  double cents = RecipeNumber(p, "cents", 0, -100, 100, error);
  bool loop = RecipeNumber(p, "loop", 0, 0, 1, error) > 0;
  double loopEndSeconds = RecipeNumber(p, "loopend", 0, 0, 60, error);
  double drive = RecipeNumber(p, "drive", 0, 0, 20, error);
  double band = RecipeNumber(p, "band", 0.92, 0.1, 0.98, error);
  if (!error.empty()) return false;
  const Font* font = LoadFont(text("font", DefaultFont), error);
  if (!font) return false;

  const std::vector<uint8_t>& b = font->bytes;
  size_t header = 0;
  bool found = false;
  for (size_t at = font->headersAt; at + 46 <= font->headersAt + font->headerBytes; at += 46) {
    char stored[21] = {};
    std::memcpy(stored, &b[at], 20);
    if (name == stored) {
      header = at;
      found = true;
      break;
    }
  }
  if (!found) return error = "no sample '" + name + "' in " + font->path, false;
  uint32_t first = mxm::Read32(&b[header + 20]), end = mxm::Read32(&b[header + 24]);
  uint32_t loopStart = mxm::Read32(&b[header + 28]), loopEnd = mxm::Read32(&b[header + 32]);
  double fontRate = double(mxm::Read32(&b[header + 36]));
  int correction = int(int8_t(b[header + 41]));
  if (end <= first || size_t(end) * 2 > font->sampleBytes || fontRate < 1000)
    return error = "the font's sample '" + name + "' is damaged", false;
  std::vector<double> source;
  for (uint32_t i = first; i < end; i++) {
    size_t at = font->samplesAt + 2 * size_t(i);
    source.push_back(double(int16_t(uint16_t(b[at] | b[at + 1] << 8))) / 32768.0);
  }

  // The rate the font's sample sounds its root at, and the stored rate: `up` semitones from
  // C-4's rate so that the root key's note plays it at that rate.
  double sounding = fontRate * SmallExp((double(correction) + cents) / 1200.0 * 0.6931471805599453);
  int offset = root - 48;  // semitones of the root above C-4
  int up = -48;
  for (int k = -47; k <= 48; k++)
    if (std::abs(C4Rate * Semitones(offset + k) - wanted) < std::abs(C4Rate * Semitones(offset + up) - wanted))
      up = k;
  double stored = C4Rate * Semitones(offset + up);
  double step = sounding / stored;  // source values per stored value
  double cutoff = step > 1.0 ? band / step : band;
  int half = int(std::ceil(12.0 * (step > 1.0 ? step : 1.0)));

  double from = startSeconds * sounding;
  double total = double(source.size()) - from;
  if (lengthSeconds > 0 && lengthSeconds * sounding < total) total = lengthSeconds * sounding;
  if (loop) {
    if (loopEnd <= loopStart || loopEnd > end || loopStart < first)
      return error = "the font's sample '" + name + "' has no loop", false;
    // loopend= ends the loop earlier than the font does, for a shorter sample
    double stop = loopEndSeconds > 0 ? loopEndSeconds * sounding : double(loopEnd - first);
    if (stop <= double(loopStart - first) || stop > double(loopEnd - first))
      return error = "loopend= of '" + name + "' is outside the font's loop", false;
    total = stop - from;
  }
  int count = int(total / step);
  if (count < 16) return error = "the cut of '" + name + "' is too short", false;
  for (int j = 0; j < count; j++) out.push_back(Interpolate(source, from + double(j) * step, cutoff, half));

  if (loop) {
    int startValue = int(std::floor((double(loopStart - first) - from) / step + 0.5));
    if (startValue < 1 || startValue >= count - 16) return error = "the loop of '" + name + "' is cut away", false;
    int length = count - startValue;
    int cross = int(crossSeconds * stored);
    if (cross > startValue) cross = startValue;
    if (cross > length / 2) cross = length / 2;
    // The loop's last `cross` values fade into the values before its start, which is what
    // follows the loop's start when it comes round.
    for (int i = 0; i < cross; i++) {
      double t = double(i + 1) / double(cross + 1);
      size_t at = size_t(count - cross + i), early = size_t(startValue - cross + i);
      out[at] = out[at] * (1.0 - t) + out[early] * t;
    }
    sample.looped = true;
    sample.loopStartValue = uint32_t(startValue);
  } else if (fadeSeconds > 0) {
    int span = int(fadeSeconds * stored);
    if (span > count) span = count;
    for (int i = 0; i < span; i++) {
      double t = double(i + 1) / double(span);
      out[size_t(count - span + i)] = out[size_t(count - span + i)] * (0.5 + 0.5 * SineTurns(0.25 + 0.5 * t));
    }
  }
  // Scaled to full scale (driven into a gentle limit first with drive=D, which makes a drum
  // or a bass denser); the recipe's gain then sets its level.
  for (int pass = 0; pass < (drive > 0 ? 2 : 1); pass++) {
    double peak = 0.0;
    for (double v : out) peak = std::abs(v) > peak ? std::abs(v) : peak;
    if (peak > 0.0)
      for (double& v : out) v = pass == 0 && drive > 0 ? (v / peak * drive) / std::sqrt(1.0 + (v / peak * drive) * (v / peak * drive)) : v / peak;
  }
  sample.relativePitch = int16_t(up * 256);
  return true;
}
