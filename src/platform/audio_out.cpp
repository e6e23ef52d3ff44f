// Where the music's sound goes: the live device in a window or on the web page, the sound track
// of a headless run (--wav, --record), or nowhere, with one line on stderr when a window plays
// silent.
#include "platform/audio_out.h"

#include <cstdio>

#include "platform/headless_outputs.h"
#include "platform/platform_state.h"


namespace {
AudioOutputKind Silent(const char* why) {
  std::fprintf(stderr, "plonkworthy: %s; playing without sound\n", why);
  return AudioOutputKind::Silent;
}

AudioOutputKind OpenOutput(bool cardPresent, AudioFillFunction fill, AudioCatchUpFunction catchUp,
                           uint32_t* rate) {
  *rate = AudioFileRate;
  if (Host.options.kind == HostKind::Headless) {
    if (!HeadlessWantsSound()) return AudioOutputKind::Silent;
    if (!cardPresent)
      std::fputs("plonkworthy: ULTRASND names no sound card; the sound track is silent\n", stderr);
    AudioOutput.catchUp = catchUp;
    return AudioOutputKind::Track;
  }
  if (!cardPresent) return Silent("ULTRASND names no sound card");
  if (Host.options.mute) return Silent("sound is off (--mute)");
  const char* reason = nullptr;
  if (!AudioDeviceOpen(fill, rate, &reason)) {
    char why[512];
    std::snprintf(why, sizeof why, "cannot open the audio device (%s)", reason ? reason : "no reason given");
    return Silent(why);
  }
  return AudioOutputKind::Device;
}
}  // namespace

AudioOutputKind HostAudioOpen(bool cardPresent, AudioFillFunction fill,
                              AudioCatchUpFunction catchUp, uint32_t* rate) {
  AudioOutput.kind = OpenOutput(cardPresent, fill, catchUp, rate);
  return AudioOutput.kind;
}

void HostAudioBegin() {
  if (AudioOutput.kind != AudioOutputKind::Device) return;
  AudioDeviceBegin();
  ClockFollowSound(true);
}

void HostAudioWrite(const int16_t* frames, uint32_t count) { HeadlessWriteSound(frames, count); }

void HostAudioClose() {
  if (AudioOutput.kind == AudioOutputKind::Device) {
    ClockFollowSound(false);
    AudioDeviceClose();
  }
  AudioOutput = AudioOutputState{};
}

void HostAudioCatchUp(int64_t timerTicks) {
  if (AudioOutput.catchUp) AudioOutput.catchUp(timerTicks);
}
