// xm_check: runs every module of the XM test folder through our replayer and applies the
// module's own rule (or compares with libxmp where it has none), printing one line per module:
// module, rule, pass/FAIL/known/by ear, and what differs. It exits 1 when a module fails that
// is not listed as a known difference, or when a module the rules name is missing from the
// folder; 77 (skipped) when there is no folder, or --only matches no module, so nothing is
// checked; --report-only exits 0 after any check;
// --player-libxmp puts libxmp in our replayer's place, to try the checks on a known player;
// --wav-dir DIR keeps every sound it renders there; --list prints the modules the rules name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "module/module_file.h"
#include "module/mxm_model.h"
#include "module/render_wav.h"
#include "module/song_timing.h"
#include "module/xm_reader.h"
#include "music/card_state.h"
#include "platform/platform.h"
#include "xm_check.h"

namespace {

constexpr uint32_t Rate = 48000;
constexpr int ExitSkipped = 77;  // nothing was checked (CTest's SKIP_RETURN_CODE)
constexpr double LongestCheck = 60.0;  // seconds of each song that are compared

// The module with every channel but `keep` silenced: their notes, instruments and volumes
// go, and of their effects only those that move the song or the global volume stay.
bool SoloImage(const mxm::ModuleModel& module, unsigned keep, std::vector<uint8_t>& image) {
  mxm::ModuleModel solo = module;
  for (mxm::PatternModel& pattern : solo.patterns) {
    std::vector<mxm::EventModel> events;
    for (mxm::EventModel event : pattern.events) {
      if (event.channel != keep) {
        uint8_t e = event.effect;
        bool song = (event.fields & mxm::EventEffect) &&
                    (e == 0x0B || e == 0x0D || e == 0x0F || e == 0x10 || e == 0x11 ||
                     e == mxm::ExtendedEffectBase + 6 || e == mxm::ExtendedEffectBase + 14);
        if (!song) continue;
        event.fields = mxm::EventEffect;
      }
      events.push_back(event);
    }
    pattern.events = events;
  }
  std::string error;
  return mxm::WriteMxm(solo, image, error);
}

// The player under test: ours, or libxmp to try the checks themselves on a known player.
bool UseLibxmp = false;

// With --wav-dir every sound rendered is also written there, named by module, order and solo.
const char* WavFolder = nullptr;
std::string CurrentModule;

bool RenderSound(const std::vector<uint8_t>& image, const std::vector<uint8_t>& xm, uint64_t frames,
                 int startOrder, int solo, Stereo& sound, std::string& error) {
  if (UseLibxmp) {
    if (PeerRender(xm, Rate, frames, startOrder, solo, sound)) return true;
    error = "libxmp cannot play it (or is not in this build)";
    return false;
  }
  if (solo < 0) return RenderModule(image, Rate, frames, startOrder, sound, error);
  mxm::ModuleModel module;
  std::vector<uint8_t> alone;
  if (!mxm::ReadMxm(image.data(), image.size(), module, error)) return false;
  if (!SoloImage(module, unsigned(solo), alone)) return error = "cannot silence the other channels", false;
  return RenderModule(alone, Rate, frames, startOrder, sound, error);
}

void KeepWav(const Stereo& sound, const std::string& what) {
  if (!WavFolder) return;
  std::string name = CurrentModule;
  for (char& c : name) c = c == '/' ? '_' : c;
  std::vector<uint8_t> wav = WavBytes(sound, Rate);
  std::string ignored;
  mxm::WriteFileAtomically((std::string(WavFolder) + "/" + name + "_" + what + ".wav").c_str(), wav.data(),
                           wav.size(), ignored);
}

bool Render(const std::vector<uint8_t>& image, const std::vector<uint8_t>& xm, uint64_t frames,
            int startOrder, int solo, Stereo& sound, std::string& error) {
  if (!RenderSound(image, xm, frames, startOrder, solo, sound, error)) return false;
  KeepWav(sound, "order" + std::to_string(startOrder) + (solo >= 0 ? "_solo" + std::to_string(solo) : ""));
  return true;
}

bool IsPairRule(Rule rule) {
  return rule == Rule::PairsEqual || rule == Rule::PairsMirrored || rule == Rule::PairsLeftEqual ||
         rule == Rule::PairsPitchEqual;
}

bool ChannelHasNotes(const mxm::ModuleModel& module, unsigned channel) {
  for (const mxm::PatternModel& pattern : module.patterns)
    for (const mxm::EventModel& event : pattern.events)
      if (event.channel == channel && (event.fields & mxm::EventNoteInstrument)) return true;
  return false;
}

Verdict CheckPairs(const ModuleRule& entry, const std::vector<uint8_t>& image,
                   const std::vector<uint8_t>& xm, uint64_t frames) {
  Rule rule = entry.rule;
  mxm::ModuleModel module;
  std::string error;
  Verdict v;
  if (!mxm::ReadMxm(image.data(), image.size(), module, error)) return v.detail = error, v;
  v.pass = true;
  int pairs = 0;
  for (unsigned a = 0; a + 1 < module.channels; a += 2) {
    if (!ChannelHasNotes(module, a) && !ChannelHasNotes(module, a + 1)) continue;
    Stereo sa, sb;
    if (!Render(image, xm, frames, 0, int(a), sa, error) || !Render(image, xm, frames, 0, int(a + 1), sb, error))
      return v.pass = false, v.detail = "cannot render the channels alone: " + error, v;
    Verdict left, right;
    switch (rule) {
      case Rule::PairsEqual:
        left = CompareExact(Channel(sa, 0), Channel(sb, 0), 0.05);
        right = CompareExact(Channel(sa, 1), Channel(sb, 1), 0.05);
        break;
      case Rule::PairsMirrored:
        left = CompareExact(Channel(sa, 0), Channel(sb, 1), 0.05);
        right = CompareExact(Channel(sa, 1), Channel(sb, 0), 0.05);
        break;
      case Rule::PairsLeftEqual:
        left = right = CompareExact(Channel(sa, 0), Channel(sb, 0), 0.05);
        break;
      default:
        left = right = ComparePitch(Channel(sa, 2), Channel(sb, 2));
        break;
    }
    if (CheckSilent(sa).pass && CheckSilent(sb).pass) continue;  // a pair that stays silent
    pairs++;
    if (!left.pass || !right.pass) {
      v.pass = false;
      v.detail = "channels " + std::to_string(a) + "/" + std::to_string(a + 1) + ": " +
                 (!left.pass ? left.detail : right.detail);
      return v;
    }
  }
  if (pairs == 0 && !entry.silenceIsRight) v.pass = false, v.detail = "no channel plays anything alone";
  if (pairs > 0 && entry.silenceIsRight) v.pass = false, v.detail = "a channel plays where every note is out of range";
  return v;
}

// One 8-bit step of FastTracker II's recording in our output, as a share of full scale: the
// recording is the longest sample panned hard right, played at its default volume.
double RecordingStep(const std::vector<uint8_t>& image) {
  mxm::ModuleModel module;
  std::string error;
  const mxm::SampleModel* recording = nullptr;
  if (mxm::ReadMxm(image.data(), image.size(), module, error))
    for (const mxm::InstrumentModel& instrument : module.instruments)
      for (const mxm::SampleModel& sample : instrument.samples)
        if (sample.panning == 255 && (!recording || sample.values.size() > recording->values.size()))
          recording = &sample;
  double volume = recording ? recording->volume / 64.0 : 1.0;
  double step = recording && recording->sixteenBit ? 1.0 / 32768 : 1.0 / 128;
  return CardVoiceGain * std::sqrt(255.0 / 256.0) * volume * step;
}

// FastTracker II's stereo recording kept in the module as two long samples, the one panned
// hard left its left side and the one panned hard right its right side, played at their own
// rate (at C-4 with their relative pitch) and brought to 48 kHz.
bool StereoRecording(const std::vector<uint8_t>& image, std::vector<float>& left, std::vector<float>& right) {
  mxm::ModuleModel module;
  std::string error;
  if (!mxm::ReadMxm(image.data(), image.size(), module, error)) return false;
  const mxm::SampleModel* sides[2] = {};
  for (const mxm::InstrumentModel& instrument : module.instruments)
    for (const mxm::SampleModel& sample : instrument.samples) {
      int side = sample.panning == 0 ? 0 : sample.panning == 255 ? 1 : -1;
      if (side >= 0 && (!sides[side] || sample.values.size() > sides[side]->values.size())) sides[side] = &sample;
    }
  if (!sides[0] || !sides[1]) return false;
  std::vector<float>* out[2] = {&left, &right};
  for (int side = 0; side < 2; side++) {
    const mxm::SampleModel& s = *sides[side];
    double rate = 8363.0 * std::pow(2.0, s.relativePitch / 256.0 / 12.0);
    double scale = s.sixteenBit ? 1.0 / 32768 : 1.0 / 128;
    size_t frames = size_t(double(s.values.size()) * Rate / rate);
    out[side]->assign(frames, 0.0f);
    for (size_t i = 0; i < frames; i++) {
      double at = double(i) * rate / Rate;
      size_t k = size_t(at);
      double f = at - double(k), a = s.values[k], b = k + 1 < s.values.size() ? s.values[k + 1] : 0;
      (*out[side])[i] = float((a + (b - a) * f) * scale);
    }
  }
  return true;
}

// The XM file with every envelope sustain that names no point switched off, as FastTracker II
// plays it (the sustain is never reached; the envelope runs).
std::vector<uint8_t> WithoutBadSustains(std::vector<uint8_t> xm) {
  auto u16 = [&](size_t at) { return at + 2 <= xm.size() ? mxm::Read16(&xm[at]) : 0u; };
  auto u32 = [&](size_t at) { return at + 4 <= xm.size() ? mxm::Read32(&xm[at]) : 0u; };
  size_t at = 60 + size_t(u32(60));
  for (uint32_t p = 0, patterns = u16(70); p < patterns && at < xm.size(); p++) at += u32(at) + u16(at + 7);
  for (uint32_t i = 0, instruments = u16(72); i < instruments && at + 29 <= xm.size(); i++) {
    uint32_t length = u32(at), samples = u16(at + 27);
    size_t extra = at + 29;
    if (samples > 0 && extra + 206 <= xm.size() && length >= 29 + 206)
      for (int envelope = 0; envelope < 2; envelope++) {
        uint8_t& type = xm[extra + 204 + size_t(envelope)];
        uint8_t& sustain = xm[extra + 198 + 3 * size_t(envelope)];
        if ((type & 2) && sustain >= xm[extra + 196 + size_t(envelope)]) {
          type &= uint8_t(~2);
          sustain = 0;  // libxmp drops the whole envelope for a bad sustain point, even unused
        }
      }
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; s++) data += u32(at + length + 40 * s);
    at += length + 40 * size_t(samples) + size_t(data);
  }
  return xm;
}

// How long order 0 plays, in timer ticks: up to the first row start of another order.
int64_t FirstOrderTime(const SongTiming& timing) {
  for (const RowStart& start : timing.rowStarts)
    if (start.order != 0) return start.time;
  return timing.timerTicks;
}

// Order 0 against order 1 played from its start. Our replayer is compared by what it tells the
// card on every tick; a player we only hear (libxmp) by its sound.
Verdict CompareOrders(const std::vector<uint8_t>& image, const std::vector<uint8_t>& xm,
                      const SongTiming& timing, const Stereo& ours) {
  int64_t until = FirstOrderTime(timing);
  Verdict v;
  std::string error;
  if (UseLibxmp) {
    uint64_t first = uint64_t(until) * Rate / TimerHz;
    Stereo fromOrder1;
    if (!Render(image, xm, first, 1, -1, fromOrder1, error)) return v.detail = "cannot render from order 1: " + error, v;
    Stereo head(ours.begin(), ours.begin() + std::ptrdiff_t(std::min(ours.size(), 2 * first)));
    return CompareExact(Channel(head, 2), Channel(fromOrder1, 2), 0.05);
  }
  std::vector<TickVoices> a, b;
  if (!TraceTicks(image, 0, until, a, error) || !TraceTicks(image, 1, until, b, error))
    return v.detail = "cannot trace the ticks: " + error, v;
  return CompareTraces(a, b, until);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool reportOnly = false;
  const char* only = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--list")) {
      for (int r = 0; r < ModuleRuleCount; r++) std::printf("%s\n", ModuleRules[r].file);
      return 0;
    }
    if (!std::strcmp(argv[i], "--report-only")) reportOnly = true;
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--player-libxmp")) UseLibxmp = true;
    else if (!std::strcmp(argv[i], "--wav-dir") && i + 1 < argc) WavFolder = argv[++i];
    else if (argv[i][0] != '-') folder = argv[i];
    else {
      std::fprintf(stderr, "usage: xm_check XM-TEST-FOLDER [--report-only] [--only NAME] [--player-libxmp] [--wav-dir DIR] | --list\n");
      return 2;
    }
  }
  if (folder.empty() || !std::filesystem::is_directory(folder)) {
    std::printf("xm_check: no XM test folder at '%s': nothing checked, skipped\n", folder.c_str());
    return ExitSkipped;
  }
  int passed = 0, failed = 0, known = 0, manual = 0, missing = 0, named = 0;
  std::printf("%-40s %-22s %-6s %s\n", "module", "rule", "result", "what differs");
  for (int r = 0; r < ModuleRuleCount; r++) {
    const ModuleRule& entry = ModuleRules[r];
    if (only && !std::strstr(entry.file, only)) continue;
    named++;
    std::string path = folder + "/" + entry.file, error;
    CurrentModule = entry.file;
    std::vector<uint8_t> xm, image;
    mxm::ConversionLog log;
    Verdict v;
    const char* result = nullptr;
    if (!mxm::ReadWholeFile(path.c_str(), xm, error)) {
      // A folder that lacks a module the rules name is not the set they were written for.
      result = "FAIL";
      v.detail = "missing: " + error;
      missing++;
    } else if (!mxm::ImportXm(xm.data(), xm.size(), true, image, log, error)) {
      v.detail = "cannot convert: " + error;
    } else if (entry.rule == Rule::Manual) {
      result = "by ear";
      v.detail = "render it with: mxm render " + path + " OUT.wav";
      manual++;
    } else {
      SongTiming timing;
      if (!MeasureSong(image, 1u << 16, timing, error)) {
        v.detail = error;
      } else {
        double seconds = timing.seconds < LongestCheck ? timing.seconds : LongestCheck;
        if (entry.firstOrderOnly) seconds = std::fmin(seconds, double(FirstOrderTime(timing)) / double(TimerHz));
        uint64_t frames = uint64_t(seconds * Rate);
        Stereo ours, theirs;
        bool rendered = Render(image, xm, frames, 0, -1, ours, error);
        if (!rendered) {
          v.detail = "cannot render: " + error;
        } else if (entry.rule != Rule::Silent && entry.rule != Rule::Steady && !IsPairRule(entry.rule) &&
                   CheckSilent(ours, 33).pass) {  // below -60 dB
          // A replayer that plays nothing would pass every comparison of two silences.
          v.detail = "we play nothing";
        } else {
          switch (entry.rule) {
            case Rule::Ft2Recording: {
              // Held against FastTracker II's recording with FastTracker II's volume ramps.
              Stereo ramped;
              if (!UseLibxmp && !RenderWithFt2Ramps(image, Rate, frames, ramped, error)) {
                v.detail = "cannot render: " + error;
                break;
              }
              KeepWav(ramped, "ft2_ramps");
              const Stereo& sound = UseLibxmp ? ours : ramped;
              v = CompareRecording(Channel(sound, 0), Channel(sound, 1), RecordingStep(image));
              break;
            }
            case Rule::LeftEqualsRight: v = CompareLoudness(Channel(ours, 0), Channel(ours, 1), 3.0, 0.02, false); break;
            case Rule::Silent: v = CheckSilent(ours); break;
            case Rule::Ft2Stereo: {
              Stereo ramped;
              std::vector<float> left, right;
              if (!StereoRecording(image, left, right)) {
                v.detail = "no recording in the module";
              } else if (!UseLibxmp && !RenderWithFt2Ramps(image, Rate, frames, ramped, error)) {
                v.detail = "cannot render: " + error;
              } else {
                v = CompareStereoRecording(UseLibxmp ? ours : ramped, left, right);
              }
              break;
            }
            case Rule::Pattern0Pattern1: v = CompareOrders(image, xm, timing, ours); break;
            case Rule::Peer:
              if (UseLibxmp) {
                result = "skip";
                v.detail = "libxmp against itself";
              } else {
                // Tick by tick against libxmp's frame information: what each channel plays,
                // not how the two mixers sound.
                std::vector<TickVoices> mine;
                std::vector<PeerTick> peer;
                int64_t until = int64_t(seconds * double(TimerHz));
                if (!PeerTrace(entry.peerWithoutBadSustain ? WithoutBadSustains(xm) : xm, size_t(timing.ticks), peer)) {
                  result = "skip";
                  v.detail = "libxmp is not in this build";
                } else if (!TraceTicks(image, 0, until, mine, error)) {
                  v.detail = "cannot trace the ticks: " + error;
                } else {
                  v = ComparePeerTicks(mine, peer, int(mxm::Read32(image.data() + mxm::ChannelCount)));
                  if (entry.peerWithoutBadSustain)
                    v.detail += std::string(v.detail.empty() ? "" : "; ") + "libxmp plays it with the bad sustain off";
                }
              }
              break;
            case Rule::Steady: v = CheckSteady(Channel(ours, 2)); break;
            case Rule::Words: {
              std::vector<TickVoices> trace;
              int64_t until = int64_t(seconds * double(TimerHz));
              if (UseLibxmp) {
                result = "skip";
                v.detail = "only our replayer is traced";
              } else if (!TraceTicks(image, 0, until, trace, error)) {
                v.detail = "cannot trace the ticks: " + error;
              } else {
                std::string said = SpokenWords(trace, until);
                v.pass = said == entry.words;
                v.detail = "instruments heard: " + said + (v.pass ? "" : std::string(" (expected ") + entry.words + ")");
              }
              break;
            }
            default: v = CheckPairs(entry, image, xm, frames); break;
          }
        }
      }
    }
    if (!result) {
      result = v.pass ? "pass" : "FAIL";
      (v.pass ? passed : failed)++;
      // A difference we know and have looked into is shown as such and does not fail the run;
      // should the module pass, that is news too.
      if (entry.knownDifference) {
        if (!v.pass) {
          result = "known";
          known++;
          v.detail = std::string(entry.knownDifference) + "; " + v.detail;
        } else {
          v.detail = "passes, though listed as a known difference";
        }
      }
    }
    if (!log.losses.empty() && result[0] != 's')
      v.detail += (v.detail.empty() ? "" : "; ") + std::string("converted with losses: ") + log.losses.front();
    std::printf("%-40s %-22s %-6s %s\n", entry.file, RuleName(entry.rule), result, v.detail.c_str());
  }
  std::printf("%d of %d modules pass their own check (%d failed, %d of them known differences; %d by ear, "
              "%d missing)\n",
              passed, passed + failed, failed, known, manual, missing);
  if (named == 0) {
    std::printf("xm_check: no module's name contains '%s': nothing checked, skipped\n", only ? only : "");
    return ExitSkipped;
  }
  int regressions = failed - known + missing;
  if (reportOnly && regressions > 0) std::printf("note: --report-only: the failures above do not fail the run\n");
  return reportOnly || regressions == 0 ? 0 : 1;
}
