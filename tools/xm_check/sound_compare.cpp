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

// Levels of `window`-frame stretches, one every `hop` frames.
std::vector<double> Levels(const std::vector<float>& x, size_t n, size_t window, size_t hop) {
  std::vector<double> levels;
  for (size_t w = 0; w + window <= n; w += hop) levels.push_back(Rms(x, w, w + window));
  return levels;
}

// The lag in 1 ms steps (within +-maxMs) at which b's level curve best matches a's: b[i + lag]
// goes with a[i].
int BestLagMs(const std::vector<double>& a, const std::vector<double>& b, int maxMs) {
  int best = 0;
  double bestScore = -1;
  for (int lag = -maxMs; lag <= maxMs; lag++) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i++) {
      long j = long(i) + lag;
      if (j < 0 || j >= long(b.size())) continue;
      ab += a[i] * b[size_t(j)];
      aa += a[i] * a[i];
      bb += b[size_t(j)] * b[size_t(j)];
    }
    double score = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    if (score > bestScore) bestScore = score, best = lag;
  }
  return best;
}

}  // namespace

Verdict CompareRecording(const std::vector<float>& ours, const std::vector<float>& recording,
                         double resolution) {
  constexpr double MaxDb = 4.0, AllowedFraction = 0.05;
  constexpr size_t Ms = 48, Window = 480;
  size_t n = ours.size() < recording.size() ? ours.size() : recording.size();
  // FastTracker II's recording starts a little late or early (its mixer's latency): it is
  // moved onto ours by the best match of the two level curves, within 10 ms.
  // The level curves are taken over 10 ms, so that the waveform's own ups and downs (a square
  // wave's silent halves) do not line up at the wrong period.
  int lag = BestLagMs(Levels(ours, n, Window, Ms), Levels(recording, n, Window, Ms), 10);
  // Each stretch of ours is held against the recording's stretch at the same time and at up to
  // 2 ms either side: a note's start in the recording is not exact to the frame.
  constexpr int JitterMs = 2;
  std::vector<double> ea = Levels(ours, n, Window, Window);
  std::vector<std::vector<double>> eb;
  for (int shift = -JitterMs; shift <= JitterMs; shift++) {
    std::vector<float> moved(n, 0.0f);
    for (size_t i = 0; i < n; i++) {
      long j = long(i) + long(lag + shift) * long(Ms);
      if (j >= 0 && size_t(j) < n) moved[i] = recording[size_t(j)];
    }
    eb.push_back(Levels(moved, n, Window, Window));
  }
  // Below a few steps of the recording's 8-bit values its level says little.
  double floor = std::fmax(Quiet, 3 * resolution);
  int active = 0, off = 0;
  double firstAt = -1, worst = 0;
  auto db = [&](double x, double y) {
    return 20 * std::log10(std::fmax(x, resolution) / std::fmax(y, resolution));
  };
  for (size_t i = 0; i < ea.size(); i++) {
    const std::vector<double>& same = eb[JitterMs];
    if (std::fmax(ea[i], same[i]) < floor) continue;
    active++;
    double nearest = db(ea[i], same[i]);
    for (const std::vector<double>& shifted : eb)
      if (std::fabs(db(ea[i], shifted[i])) < std::fabs(nearest)) nearest = db(ea[i], shifted[i]);
    if (std::fabs(nearest) > MaxDb) {
      off++;
      worst = std::fabs(nearest) > std::fabs(worst) ? nearest : worst;
      if (firstAt < 0) firstAt = double(i * Window) / 48000.0;
    }
  }
  Verdict v;
  v.pass = off <= AllowedFraction * active;
  char text[240];
  std::snprintf(text, sizeof text, "recording moved by %+d ms; %d of %d stretches agree", -lag, active - off, active);
  v.detail = text;
  if (!v.pass) {
    std::snprintf(text, sizeof text,
                  "; %d of %d 10 ms stretches differ by more than %.0f dB (allowed %.0f%%), first at %.2f s "
                  "(up to %+.0f dB)",
                  off, active, MaxDb, 100 * AllowedFraction, firstAt, worst);
    v.detail += text;
  }
  return v;
}

Verdict CompareStereoRecording(const Stereo& ours, const std::vector<float>& left,
                               const std::vector<float>& right) {
  constexpr size_t Ms = 48, Window = 480;
  std::vector<float> ourLeft = Channel(ours, 0), ourRight = Channel(ours, 1);
  size_t n = std::min(ourLeft.size(), std::min(left.size(), right.size()));
  std::vector<float> ourSum(n), theirSum(n);
  for (size_t i = 0; i < n; i++) {
    ourSum[i] = ourLeft[i] + ourRight[i];
    theirSum[i] = left[i] + right[i];
  }
  int lag = BestLagMs(Levels(ourSum, n, Window, Ms), Levels(theirSum, n, Window, Ms), 10);
  auto moved = [&](const std::vector<float>& x) {
    std::vector<float> out(n, 0.0f);
    for (size_t i = 0; i < n; i++) {
      long j = long(i) + long(lag) * long(Ms);
      if (j >= 0 && size_t(j) < x.size()) out[i] = x[size_t(j)];
    }
    return out;
  };
  std::vector<double> ol = Levels(ourLeft, n, Window, Window), orr = Levels(ourRight, n, Window, Window);
  std::vector<double> tl = Levels(moved(left), n, Window, Window), tr = Levels(moved(right), n, Window, Window);
  // The recording's own level is FastTracker II's; one gain for both sides brings it to ours.
  double oursAll = 0, theirsAll = 0;
  for (size_t i = 0; i < ol.size(); i++) oursAll += ol[i] + orr[i], theirsAll += tl[i] + tr[i];
  double gain = theirsAll > 0 ? oursAll / theirsAll : 1.0;
  // A side far below the other (30 dB) is as good as silent: a hard pan.
  auto balance = [](double l, double r) {
    double db = 20 * std::log10(std::fmax(l, 1e-7) / std::fmax(r, 1e-7));
    return std::fmax(-30.0, std::fmin(30.0, db));
  };
  int active = 0, off = 0;
  double firstAt = -1, worst = 0;
  for (size_t i = 0; i < ol.size(); i++) {
    double l = tl[i] * gain, r = tr[i] * gain;
    if (std::fmax(std::fmax(ol[i], orr[i]), std::fmax(l, r)) < 10 * Quiet) continue;
    active++;
    double levelDb = 20 * std::log10(std::fmax(ol[i] + orr[i], 1e-7) / std::fmax(l + r, 1e-7));
    double balanceDb = balance(ol[i], orr[i]) - balance(l, r);
    if (std::fabs(levelDb) > 4.0 || std::fabs(balanceDb) > 2.0) {
      off++;
      double bad = std::fabs(balanceDb) > 2.0 ? balanceDb : levelDb;
      worst = std::fabs(bad) > std::fabs(worst) ? bad : worst;
      if (firstAt < 0) firstAt = double(i * Window) / 48000.0;
    }
  }
  Verdict v;
  v.pass = active > 0 && off <= 0.05 * active;
  char text[240];
  std::snprintf(text, sizeof text, "recording moved by %+d ms; %d of %d stretches agree", -lag, active - off, active);
  v.detail = text;
  if (!v.pass) {
    std::snprintf(text, sizeof text,
                  "; %d of %d 10 ms stretches differ in balance by more than 2 dB or in level by more than "
                  "4 dB (allowed 5%%), first at %.2f s (up to %+.1f dB)",
                  off, active, firstAt, worst);
    v.detail += text;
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
