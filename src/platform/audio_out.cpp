// Where the music's sound goes: the live device in a window or on the web page, the sound track of a headless run
// (--wav, --record), or nowhere, with one line on stderr when a window plays silent.
#include "platform/audio_out.h"

#include <cstdio>

#include "platform/platform_state.h"
#include "platform/record_video.h"

namespace {
AudioOutputKind OpenKind = AudioOutputKind::Silent;
AudioCatchUpFunction TrackCatchUp = nullptr;

AudioOutputKind Silent(const char* why) {
  std::fprintf(stderr, "plonkworthy: %s; playing without sound\n", why);
  return AudioOutputKind::Silent;
}

AudioOutputKind OpenOutput(bool cardPresent, AudioFillFunction fill, AudioCatchUpFunction catchUp,
                           uint32_t* rate) {
  *rate = AudioFileRate;
  if (Host.options.kind == HostKind::Headless) {
    if (!Host.options.wavPath && !Host.options.recordPath) return AudioOutputKind::Silent;
    if (!cardPresent)
      std::fputs("plonkworthy: ULTRASND names no sound card; the sound track is silent\n", stderr);
    TrackCatchUp = catchUp;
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
  OpenKind = OpenOutput(cardPresent, fill, catchUp, rate);
  return OpenKind;
}

void HostAudioBegin() {
  if (OpenKind == AudioOutputKind::Device) AudioDeviceBegin();
}

void HostAudioWrite(const int16_t* frames, uint32_t count) {
  if (Host.options.wavPath && !WriteWavFrames(frames, count)) {
    std::fprintf(stderr, "plonkworthy: cannot write the WAV file %s\n", Host.options.wavPath);
    ExitProgram(2);
  }
  if (Host.options.recordPath) RecordAudioFrames(frames, count);
}

void HostAudioClose() {
  if (OpenKind == AudioOutputKind::Device) AudioDeviceClose();
  OpenKind = AudioOutputKind::Silent;
  TrackCatchUp = nullptr;
}

void HostAudioCatchUp(int64_t timerTicks) {
  if (TrackCatchUp) TrackCatchUp(timerTicks);
}

int FinishAudioOutputs(int status) {
  status = FinishRecording(status);
  return FinishWavOutput(status);
}
