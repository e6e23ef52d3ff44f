// xm_check: every XM test module through our replayer, each judged by its own rule (or by a
// peer player where it has none). Shared declarations of its files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Rule : uint8_t {
  Ft2Recording,      // FastTracker II's recording plays on the right: left must match it
  Ft2Stereo,         // FastTracker II's stereo recording is kept as two samples, left and right
  LeftEqualsRight,   // the module's two halves play the same
  Silent,            // "should remain silent"
  Pattern0Pattern1,  // order 0 sounds as order 1 does when played from there
  PairsEqual,        // channel 2k = channel 2k+1
  PairsMirrored,     // channel 2k = channel 2k+1 with left and right swapped
  PairsLeftEqual,    // the same, left side only
  PairsPitchEqual,   // the pairs' pitch agrees
  Steady,            // two channels that must not drift apart: the level stays steady
  Peer,              // no check of its own: our sound against libxmp's
  Words,             // voice samples say words in a given order (instrument numbers)
  Manual,            // a spectrogram to judge by eye
};

struct ModuleRule {
  const char* file;  // folder/name.xm
  Rule rule;
  bool silenceIsRight = false;  // every channel must stay silent when played alone
  bool firstOrderOnly = false;  // only order 0 is checked
  bool peerWithoutBadSustain = false;  // libxmp gets the file with out-of-range sustains off
  const char* words = nullptr;  // Words: the instruments heard, in order ("2 3 4")
  const char* knownDifference = nullptr;  // why a failure is known and does not fail the run
};
extern const ModuleRule ModuleRules[];
extern const int ModuleRuleCount;
const char* RuleName(Rule rule);

using Stereo = std::vector<int16_t>;  // interleaved left, right

// Sound measures. Each returns a score and writes what differs when the score fails.
struct Verdict {
  bool pass = false;
  std::string detail;
};
// Sample for sample: the RMS of the difference against the RMS of the louder side.
Verdict CompareExact(const std::vector<float>& a, const std::vector<float>& b, double tolerance);
// Loudness in 10 ms stretches: at most `allowedFraction` of the stretches that sound may differ
// by more than maxDb (after matching the overall levels, with matchLevels).
Verdict CompareLoudness(const std::vector<float>& a, const std::vector<float>& b, double maxDb,
                        double allowedFraction, bool matchLevels);
// Our sound against FastTracker II's recording of it (one 8-bit step of the recording is
// `resolution` of full scale), after moving the recording onto ours: loudness in 10 ms
// stretches, each within 4 dB of the recording within 10 ms of it, 5 % of them excepted.
Verdict CompareRecording(const std::vector<float>& ours, const std::vector<float>& recording,
                         double resolution);
// Our stereo sound against FastTracker II's stereo recording given as two sides at 48 kHz:
// in 10 ms stretches the balance of the sides within 2 dB and the level within 4 dB, after
// one gain for the recording's level; 5 % of the stretches excepted.
Verdict CompareStereoRecording(const Stereo& ours, const std::vector<float>& left,
                               const std::vector<float>& right);
// The waveforms' periods over 3,750-frame windows agree to within one frame.
Verdict ComparePitch(const std::vector<float>& a, const std::vector<float>& b);
// No value beyond `limit` (328: 1 % of full scale, -40 dB).
Verdict CheckSilent(const Stereo& sound, int limit = 328);
// The level over 100 ms stretches (after the first) stays within 3 dB of its median.
Verdict CheckSteady(const std::vector<float>& a);
std::vector<float> Channel(const Stereo& sound, int side);  // 0 left, 1 right, 2 their mean

// What the card is told about one voice, as of one tick.
struct VoiceState {
  uint64_t sample = 0;      // fingerprint of the sample started last (its values, loop, mode)
  int64_t startTime = 0;    // timer ticks since the song's start at which it started
  uint32_t startValue = 0;  // the value it started from
  bool playing = false;
  double frequency = 0;     // values per second
  int32_t left16 = 0, right16 = 0;  // gains asked for
  uint8_t instrument = 0;   // the instrument number in force when it started
  uint32_t values = 0;      // values from where it started to the sample's end
  uint16_t volume = 0;      // the channel's final volume, 0..65535
  uint8_t panning = 128;    // and final panning
};
struct TickVoices {
  int64_t time;  // timer ticks since the song's first tick
  uint16_t order, row;
  VoiceState voices[32];
};
// Our replayer's ticks from `startOrder` up to `untilTime` timer ticks, without mixing.
bool TraceTicks(const std::vector<uint8_t>& image, int startOrder, int64_t untilTime,
                std::vector<TickVoices>& trace, std::string& error);
// The instruments whose samples sound for 100 ms or more from their start (a word said, not
// a blip), in the order they start, as "2 3 4".
std::string SpokenWords(const std::vector<TickVoices>& trace, int64_t untilTime);
// The two recordings on one time line: a voice that differs for longer than 1 ms fails.
Verdict CompareTraces(const std::vector<TickVoices>& a, const std::vector<TickVoices>& b,
                      int64_t untilTime);

// Our replayer's sound with FastTracker II's volume ramps: 5 ms at a sample's start or cut, the
// whole tick for other changes.
bool RenderWithFt2Ramps(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        Stereo& stereo, std::string& error);

// One tick as libxmp plays it: the song position and each channel's frequency (values per
// second), volume 0..64 and panning 0..255, from its frame information.
struct PeerTick {
  uint16_t order, row;
  struct {
    double frequency;
    int volume, panning;
  } channels[32];
};
// libxmp's first `ticks` ticks of an XM file; false when libxmp is not in this build or
// cannot load the file.
bool PeerTrace(const std::vector<uint8_t>& xm, size_t ticks, std::vector<PeerTick>& trace);
// Our ticks against libxmp's, tick by tick: the same song positions, and on every channel
// that sounds in either the same volume (within 1 of 64), panning (within 2) and frequency
// (within 0.2 %).
Verdict ComparePeerTicks(const std::vector<TickVoices>& ours, const std::vector<PeerTick>& peer,
                         int channels);

// libxmp's rendering of an XM file at `rate` from `startOrder`, with only `solo` sounding when
// it is not -1; false when libxmp is not in this build or cannot load the file.
bool PeerRender(const std::vector<uint8_t>& xm, uint32_t rate, uint64_t frames, int startOrder,
                int solo, Stereo& sound);
