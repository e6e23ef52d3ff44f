// mxm info: what a module holds, field by field, and how long its song lasts.
#include <cstdio>
#include <map>

#include "module/module_file.h"
#include "module/song_timing.h"
#include "music/music.h"
#include "mxm_tool.h"

namespace {

const char* EffectName(uint8_t code) {
  static const char* names[0x34] = {
      "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato",
      "tone portamento + volume slide", "vibrato + volume slide", "tremolo", "set panning",
      "sample offset", "volume slide", "position jump", "set volume", "pattern break",
      "E (plain code)", "speed / tempo", "global volume", "global volume slide", "(I)", "(J)",
      "key off", "envelope position", "(M)", "(N)", "(O)", "panning slide", "(Q)",
      "multi retrigger", "(S)", "tremor", "(U)", "(V)", "(W)", "extra fine portamento", "(Y)",
      "(Z)", "filter", "fine portamento up", "fine portamento down",
      "glissando", "vibrato waveform", "finetune", "pattern loop",
      "tremolo waveform", "panning", "retrigger", "fine volume up",
      "fine volume down", "note cut", "note delay", "pattern delay", "(EF)"};
  return code < 0x34 ? names[code] : "ignored";
}

std::string EffectLabel(uint8_t code) {
  char text[16];
  if (code >= mxm::ExtendedEffectBase && code < mxm::FirstIgnoredEffect)
    std::snprintf(text, sizeof text, "E%X", code - mxm::ExtendedEffectBase);
  else if (code < 10)
    std::snprintf(text, sizeof text, "%d", code);
  else if (code < 36)
    std::snprintf(text, sizeof text, "%c", 'A' + code - 10);
  else
    std::snprintf(text, sizeof text, "0x%02x", code);
  return text;
}

void PrintEnvelope(const char* name, const mxm::Envelope& e) {
  if (e.lastPoint == 0) {
    std::printf("    %s envelope: none\n", name);
    return;
  }
  std::printf("    %s envelope: %d points", name, e.lastPoint + 1);
  unsigned position = 0;
  for (int i = 0; i <= e.lastPoint && i < mxm::EnvelopePoints; i++) {
    std::printf(" %u:%u", position, e.value[i]);
    position += e.ticks[i];
  }
  if (e.sustainPoint != mxm::EnvNone) std::printf(", sustain at point %d", e.sustainPoint);
  if (e.loopEnd != mxm::EnvNone) std::printf(", loop points %d-%d", e.loopStart, e.loopEnd);
  std::printf("\n");
}

}  // namespace

int RunInfo(const ToolOptions& options) {
  const char* path = options.files[0].c_str();
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  ToolInputKind input;
  if (!LoadToolInput(options, image, log, error, &input)) return Complain(error), 1;
  bool xm = input.xm;
  mxm::ModuleModel m;
  if (!mxm::ReadMxm(image.data(), image.size(), m, error)) return Complain(std::string(path) + ": " + error), 1;

  std::printf("%s: %s, %zu bytes\n", path, xm ? "XM module (shown as converted to MXM)" : "MXM module",
              size_t(input.bytes));
  if (!log.damage.empty()) std::printf("  problem: cut short: %s\n", log.damage.c_str());
  for (const std::string& loss : log.losses) std::printf("  not carried over exactly: %s\n", loss.c_str());
  std::printf("orders %zu, restart order %u, channels %u, patterns %zu, instruments %zu\n",
              m.orders.size(), m.restartOrder, m.channels, m.patterns.size(), m.instruments.size());
  std::printf("initial speed %u, tempo %u BPM, %s frequencies, flags 0x%02x%s%s\n", m.speed, m.tempo,
              m.flags & mxm::FlagLinearFrequencies ? "linear" : "amiga (period)", m.flags,
              m.flags & mxm::FlagDeltaCoded ? ", samples delta-coded" : "",
              m.flags & mxm::FlagKeepChannelPanning ? ", new instruments keep the channel's panning" : "");
  std::printf("period bounds %u..%u\n", m.minimumPeriod, m.maximumPeriod);
  if (!xm)
    std::printf("sample data at 0x%x: %u bytes of 8-bit samples, %u 16-bit values\n",
                mxm::Read32(&image[mxm::SampleDataOffset]), mxm::Read32(&image[mxm::SampleBytes8]),
                mxm::Read32(&image[mxm::SampleValues16]));
  bool centred = true;
  for (uint32_t c = 0; c < m.channels; c++) centred = centred && m.channelPanning[c] == 128;
  if (!centred) {
    std::printf("channel panning:");
    for (uint32_t c = 0; c < m.channels; c++) std::printf(" %u", m.channelPanning[c]);
    std::printf("\n");
  }
  std::printf("order table:");
  for (uint8_t order : m.orders) std::printf(" %u", order);
  std::printf("\npatterns (rows/events):");
  std::map<uint8_t, unsigned> effects;
  unsigned volumeColumn = 0;
  for (size_t p = 0; p < m.patterns.size(); p++) {
    std::printf("%s %zu:%u/%zu", p % 8 == 0 ? "\n " : "", p, m.patterns[p].rows, m.patterns[p].events.size());
    for (const mxm::EventModel& event : m.patterns[p].events) {
      if (event.fields & mxm::EventEffect) effects[event.effect]++;
      if (event.fields & mxm::EventVolume) volumeColumn++;
    }
  }
  std::printf("\n");
  for (size_t i = 0; i < m.instruments.size(); i++) {
    const mxm::InstrumentModel& ins = m.instruments[i];
    std::printf("instrument %zu: %zu sample(s), fade-out %u, auto-vibrato waveform %u sweep %u depth %u rate %u\n",
                i + 1, ins.samples.size(), ins.fadeOut, ins.vibratoWaveform, ins.vibratoSweep,
                ins.vibratoDepth, ins.vibratoRate);
    PrintEnvelope("volume", ins.volumeEnvelope);
    PrintEnvelope("panning", ins.panningEnvelope);
    for (size_t s = 0; s < ins.samples.size(); s++) {
      const mxm::SampleModel& smp = ins.samples[s];
      std::printf("    sample %zu: %zu values, %s, ", s, smp.values.size(), smp.sixteenBit ? "16-bit" : "8-bit");
      if (smp.looped)
        std::printf("%s loop from %u", smp.pingPong ? "ping-pong" : "forward", smp.loopStartValue);
      else
        std::printf("no loop");
      std::printf(", volume %u, panning %u, relative pitch %+d/256 semitone\n", smp.volume, smp.panning,
                  smp.relativePitch);
    }
  }
  std::printf("effects used:");
  if (effects.empty()) std::printf(" none");
  for (auto& [code, count] : effects) std::printf(" %s (%s) x%u;", EffectLabel(code).c_str(), EffectName(code), count);
  std::printf("\nvolume column: %u events\n", volumeColumn);
  SongTiming timing;
  if (image[mxm::Flags] & mxm::FlagDeltaCoded) MusicDecodeSamples(image.data());  // measured without a copy
  if (!MeasureSong(image, 0, timing, error)) return Complain(std::string(path) + ": " + error), 1;
  std::printf("duration: %.3f s (%llu rows, %llu ticks)%s\n", timing.seconds,
              static_cast<unsigned long long>(timing.rows), static_cast<unsigned long long>(timing.ticks),
              timing.ended ? ", then it repeats" : ", cut at an hour: it does not come back to its start");
  return 0;
}
