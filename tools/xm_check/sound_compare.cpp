// The sound measures of xm_check: sample-exact, loudness envelope and pitch comparisons.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "xm_check.h"

namespace {

std::string Text(const char* format, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += double(x[i]) * x[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

constexpr double Quiet = 1e-3;  // of full scale: below this a stretch counts as silence

}  // namespace

std::vector<float> Channel(const Stereo& sound, int side) {
  std::vector<float> out(sound.size() / 2);
  for (size_t i = 0; i < out.size(); i++) {
    float l = sound[2 * i] / 32768.0f, r = sound[2 * i + 1] / 32768.0f;
    out[i] = side == 0 ? l : side == 1 ? r : (l + r) * 0.5f;
  }
  return out;
}

Verdict CompareExact(const std::vector<float>& a, const std::vector<float>& b, double tolerance) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  double level = std::fmax(Rms(a, 0, n), Rms(b, 0, n));
  std::vector<float> d(n);
  for (size_t i = 0; i < n; i++) d[i] = a[i] - b[i];
  double off = Rms(d, 0, n);
  Verdict v;
  v.pass = level < Quiet ? off < Quiet : off <= tolerance * level;
  if (!v.pass) {
    // Where it first goes wrong: the first 10 ms window with a large difference.
    size_t window = 480, at = 0;
    for (size_t w = 0; w + window <= n; w += window)
      if (Rms(d, w, w + window) > tolerance * std::fmax(level, Quiet)) {
        at = w;
        break;
      }
    v.detail = Text("difference %.1f%% of the level (allowed %.0f%%), first at %.2f s", 100 * off / std::fmax(level, 1e-9),
                    100 * tolerance, double(at) / 48000.0);
  }
  return v;
}

Verdict CompareLoudness(const std::vector<float>& a, const std::vector<float>& b, double maxDb,
                        double allowedFraction, bool matchLevels) {
  size_t n = a.size() < b.size() ? a.size() : b.size(), window = 480;
  std::vector<double> ea, eb;
  for (size_t w = 0; w + window <= n; w += window) {
    ea.push_back(Rms(a, w, w + window));
    eb.push_back(Rms(b, w, w + window));
  }
  double gain = 1.0;
  if (matchLevels) {
    double ra = Rms(a, 0, n), rb = Rms(b, 0, n);
    if (ra > Quiet && rb > Quiet) gain = ra / rb;
  }
  int active = 0, off = 0;
  double firstAt = -1, worst = 0;
  for (size_t i = 0; i < ea.size(); i++) {
    double x = ea[i], y = eb[i] * gain;
    if (std::fmax(x, y) < Quiet) continue;
    active++;
    double db = 20 * std::log10(std::fmax(x, 1e-6) / std::fmax(y, 1e-6));
    if (std::fabs(db) > maxDb) {
      off++;
      worst = std::fabs(db) > std::fabs(worst) ? db : worst;
      if (firstAt < 0) firstAt = double(i * window) / 48000.0;
    }
  }
  Verdict v;
  v.pass = active == 0 || off <= allowedFraction * active;
  if (!v.pass) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d of %d 10 ms stretches differ by more than %.0f dB (allowed %.0f%%), first at %.2f s "
                  "(up to %+.0f dB)",
                  off, active, maxDb, 100 * allowedFraction, firstAt, worst);
    v.detail = text;
  }
  return v;
}

namespace {

// The waveform's period in frames over [from, to): the median distance between upward zero
// crossings, each placed between its two frames; 0 with fewer than three crossings (a window
// where a note only begins or ends).
double WavePeriod(const std::vector<float>& x, size_t from, size_t to) {
  std::vector<double> crossings, gaps;
  for (size_t i = from + 1; i < to; i++)
    if (x[i - 1] < 0 && x[i] >= 0) crossings.push_back(double(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  for (size_t i = 1; i < crossings.size(); i++) gaps.push_back(crossings[i] - crossings[i - 1]);
  if (gaps.size() < 2) return 0.0;
  std::sort(gaps.begin(), gaps.end());
  return gaps[gaps.size() / 2];
}

}  // namespace

Verdict ComparePitch(const std::vector<float>& a, const std::vector<float>& b) {
  // As libxm checks its pairs: over 3,750-frame windows the waveforms' periods agree to within
  // one frame.
  size_t n = a.size() < b.size() ? a.size() : b.size(), window = 3750;
  Verdict v;
  int bad = 0, windows = 0;
  double firstAt = -1, periodA = 0, periodB = 0;
  for (size_t w = 0; w + window <= n; w += window) {
    if (Rms(a, w, w + window) < Quiet && Rms(b, w, w + window) < Quiet) continue;
    double pa = WavePeriod(a, w, w + window), pb = WavePeriod(b, w, w + window);
    bool quietA = Rms(a, w, w + window) < Quiet, quietB = Rms(b, w, w + window) < Quiet;
    bool differs = pa > 0 && pb > 0 ? std::fabs(pa - pb) > 1.0 : (pa > 0 && quietB) || (pb > 0 && quietA);
    windows++;
    if (differs) {
      bad++;
      if (firstAt < 0) firstAt = double(w) / 48000.0, periodA = pa, periodB = pb;
    }
  }
  v.pass = bad == 0;
  if (!v.pass) {
    char text[200];
    std::snprintf(text, sizeof text, "pitch differs in %d of %d windows, first at %.2f s (periods %.1f and %.1f frames)",
                  bad, windows, firstAt, periodA, periodB);
    v.detail = text;
  }
  return v;
}

Verdict CheckSilent(const Stereo& sound, int limit) {
  int peak = 0;
  size_t at = 0;
  for (size_t i = 0; i < sound.size(); i++)
    if (std::abs(int(sound[i])) > peak) peak = std::abs(int(sound[i])), at = i / 2;
  Verdict v;
  v.pass = peak <= limit;
  if (!v.pass) v.detail = Text("not silent: peak %.1f%% of full scale at %.2f s", 100.0 * peak / 32768, double(at) / 48000.0);
  return v;
}

Verdict CheckSteady(const std::vector<float>& a) {
  const size_t window = 4800;
  std::vector<double> levels;
  for (size_t w = window; w + window <= a.size(); w += window) levels.push_back(Rms(a, w, w + window));
  Verdict v;
  v.pass = true;
  if (levels.empty()) return v;
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2];
  for (size_t i = 0; i < levels.size(); i++) {
    double db = 20 * std::log10(std::fmax(levels[i], 1e-7) / std::fmax(median, 1e-7));
    if (std::fabs(db) > 3.0 && std::fmax(levels[i], median) > 1e-5) {
      v.pass = false;
      v.detail = Text("the level moves %+.1f dB from its median at %.1f s", db, double((i + 1) * window) / 48000.0);
      break;
    }
  }
  return v;
}
