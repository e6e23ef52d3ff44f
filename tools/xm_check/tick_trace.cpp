// What our replayer tells the card on every tick (sample starts, frequency, gains), recorded
// without mixing, and the comparison of two such recordings on one time line: two songs whose
// voices are told the same things at the same times make the same sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "module/private_player.h"
#include "music/card.h"
#include "music/card_state.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"
#include "platform/platform.h"
#include "xm_check.h"

namespace {

// Marks a voice's position so that the next tick shows whether the voice was started again.
constexpr uint64_t Untouched = ~uint64_t(0);

// The sound a started voice plays: its sample's values, loop and mode, whatever its address;
// 0 for a sample of silent values.
uint64_t SampleFingerprint(const CardVoice& v) {
  uint64_t hash = 1469598103934665603ull;
  bool silent = true;
  auto mix = [&](uint64_t x) {
    hash ^= x;
    hash *= 1099511628211ull;
  };
  uint32_t bytes = (v.lastValue + 1) * (v.mode & mxm::ModeSixteenBit ? 2u : 1u);
  for (uint32_t i = 0; i < bytes && v.startByte + i < CardMemoryBytes; i++) {
    mix(CardMemory[v.startByte + i]);
    silent = silent && CardMemory[v.startByte + i] == 0;
  }
  mix(v.lastValue);
  mix(v.loopValue);
  mix(v.mode);
  return silent ? 0 : hash;
}

std::string Text(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace

bool TraceTicks(const std::vector<uint8_t>& image, int startOrder, int64_t untilTime,
                std::vector<TickVoices>& trace, std::string& error) {
  trace.clear();
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0x240, player, error)) return false;
  ResetSong(startOrder);
  const int64_t start = PlayerNextTickTime();
  std::map<uint32_t, uint64_t> fingerprints;  // by start address
  VoiceState voices[CardVoiceCount] = {};
  while (PlayerNextTickTime() - start < untilTime) {
    TickVoices tick;
    tick.time = PlayerNextTickTime() - start;
    tick.order = uint16_t(Player->order);
    tick.row = uint16_t(Player->row);
    PlayerTick();
    for (int c = 0; c < CardVoiceCount; c++) {
      CardVoice& v = CardVoices[c];
      VoiceState& s = voices[c];
      if (v.playing && v.positionX32 != Untouched) {
        auto known = fingerprints.find(v.startByte);
        if (known == fingerprints.end()) known = fingerprints.emplace(v.startByte, SampleFingerprint(v)).first;
        s.sample = known->second;
        s.startValue = uint32_t(v.positionX32 >> 32);
        s.startTime = tick.time;
        s.values = v.lastValue + 1 - s.startValue;
        s.instrument = c < Player->channelCount ? Player->channels[c].instrumentNumber : 0;
        v.positionX32 = Untouched;
      }
      s.playing = v.playing;
      s.frequency = v.valuesPerSecond;
      s.left16 = v.targetLeft16;
      s.right16 = v.targetRight16;
      if (c < Player->channelCount) {
        s.volume = Player->channels[c].finalVolume;
        s.panning = Player->channels[c].finalPanning;
      }
      tick.voices[c] = s;
    }
    trace.push_back(tick);
  }
  return true;
}

namespace {

bool Audible(const VoiceState& s) { return s.playing && s.sample != 0 && (s.left16 != 0 || s.right16 != 0); }

// What differs between two voices' states, or "" when they sound the same.
std::string VoiceDifference(const VoiceState& a, const VoiceState& b, int64_t tolerance) {
  bool ha = Audible(a), hb = Audible(b);
  if (!ha && !hb) return "";
  if (ha != hb) return ha ? "sounds only in the first" : "sounds only in the second";
  if (a.sample != b.sample) return "another sample";
  if (a.startValue != b.startValue) return Text("started at value %.0f against %.0f", a.startValue, b.startValue);
  if (std::llabs(a.startTime - b.startTime) > tolerance)
    return Text("started at %.3f s against %.3f s", double(a.startTime) / double(TimerHz), double(b.startTime) / double(TimerHz));
  if (std::fabs(a.frequency - b.frequency) > 1e-9 * std::fmax(a.frequency, b.frequency))
    return Text("%.2f against %.2f values a second", a.frequency, b.frequency);
  if (a.left16 != b.left16 || a.right16 != b.right16)
    return Text("gains %.0f/%.0f against %.0f/%.0f", a.left16, a.right16, b.left16, b.right16);
  return "";
}

}  // namespace

Verdict CompareTraces(const std::vector<TickVoices>& a, const std::vector<TickVoices>& b,
                      int64_t untilTime) {
  // One tick of a song and two half-length ticks of another fall 1 timer tick apart per tick
  // (the tick length is a whole number of timer ticks): differences shorter than 1 ms are
  // those of the clock, not of the sound.
  constexpr int64_t Tolerance = TimerHz / 1000;
  Verdict v;
  v.pass = !a.empty() && !b.empty();
  if (!v.pass) return v.detail = "no ticks to compare", v;
  std::vector<int64_t> times;
  for (const TickVoices& tick : a) times.push_back(tick.time);
  for (const TickVoices& tick : b) times.push_back(tick.time);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  size_t ia = 0, ib = 0;
  int64_t differsSince = -1;
  std::string what;
  for (size_t k = 0; k < times.size() && times[k] < untilTime; k++) {
    int64_t t = times[k], end = k + 1 < times.size() ? std::min(times[k + 1], untilTime) : untilTime;
    while (ia + 1 < a.size() && a[ia + 1].time <= t) ia++;
    while (ib + 1 < b.size() && b[ib + 1].time <= t) ib++;
    std::string differs;
    int channel = 0;
    for (; channel < CardVoiceCount && differs.empty(); channel++)
      differs = VoiceDifference(a[ia].voices[channel], b[ib].voices[channel], Tolerance);
    if (differs.empty()) {
      differsSince = -1;
      continue;
    }
    if (differsSince < 0) {
      differsSince = t;
      what = "channel " + std::to_string(channel - 1) + ": " + differs;
    }
    if (end - differsSince > Tolerance) {
      v.pass = false;
      v.detail = Text("from %.3f s ", double(differsSince) / double(TimerHz)) + what;
      return v;
    }
  }
  return v;
}

Verdict ComparePeerTicks(const std::vector<TickVoices>& ours, const std::vector<PeerTick>& peer,
                         int channels) {
  Verdict v;
  size_t n = ours.size() < peer.size() ? ours.size() : peer.size();
  v.pass = n > 0;
  if (!v.pass) return v.detail = "no ticks to compare", v;
  for (size_t k = 0; k < n; k++) {
    const TickVoices& a = ours[k];
    const PeerTick& b = peer[k];
    std::string at = Text("tick %.0f (order %.0f row %.0f): ", double(k), a.order, a.row);
    if (a.order != b.order || a.row != b.row)
      return v.pass = false, v.detail = at + Text("libxmp plays order %.0f row %.0f", b.order, b.row), v;
    for (int c = 0; c < channels && c < CardVoiceCount; c++) {
      const VoiceState& s = a.voices[c];
      double volume = Audible(s) ? s.volume * 64.0 / 65535.0 : 0.0;
      int theirVolume = b.channels[c].volume;
      if (volume < 1.0 && theirVolume == 0) continue;  // silent in both
      std::string where = at + "channel " + std::to_string(c) + ": ";
      // libxmp keeps the volume as a whole number, cut down.
      if (volume < theirVolume - 0.01 || volume > theirVolume + 1.01)
        return v.pass = false, v.detail = where + Text("volume %.2f against libxmp's %.0f", volume, theirVolume), v;
      if (std::abs(int(s.panning) - b.channels[c].panning) > 2)
        return v.pass = false, v.detail = where + Text("panning %.0f against libxmp's %.0f", s.panning, b.channels[c].panning), v;
      double f = s.frequency, g = b.channels[c].frequency;
      if (std::fabs(f - g) > 0.002 * std::fmax(f, g))
        return v.pass = false, v.detail = where + Text("%.1f against libxmp's %.1f values a second", f, g), v;
    }
  }
  return v;
}

std::string SpokenWords(const std::vector<TickVoices>& trace, int64_t untilTime) {
  constexpr int64_t Word = TimerHz / 10;  // 100 ms
  struct Spoken {
    int64_t at;
    int instrument;
  };
  std::vector<Spoken> words;
  for (int c = 0; c < CardVoiceCount; c++) {
    int64_t heard = 0, start = -1;
    int instrument = 0;
    auto close = [&]() {
      if (start >= 0 && heard >= Word) words.push_back({start, instrument});
      start = -1;
      heard = 0;
    };
    for (size_t k = 0; k < trace.size(); k++) {
      const VoiceState& s = trace[k].voices[c];
      if (start >= 0 && (s.startTime != start || !s.playing)) close();
      if (!Audible(s)) continue;
      if (start < 0) start = s.startTime, instrument = s.instrument;
      // A one-shot sample ends on its own: no longer than its values last at this rate.
      int64_t end = k + 1 < trace.size() ? trace[k + 1].time : untilTime;
      int64_t left = s.frequency > 0 ? s.startTime + int64_t(s.values / s.frequency * double(TimerHz)) : end;
      int64_t from = trace[k].time;
      if (left > from) heard += std::min(end, left) - from;
    }
    close();
  }
  std::sort(words.begin(), words.end(), [](const Spoken& a, const Spoken& b) { return a.at < b.at; });
  std::string out;
  for (const Spoken& w : words) {
    if (!out.empty()) out += ' ';
    out += std::to_string(w.instrument);
  }
  return out;
}
