// Builds without SDL2 have no audio device: a window would play silent.
#include "platform/audio_out.h"

bool AudioDeviceOpen(AudioFillFunction, uint32_t*, const char** reason) {
  *reason = "this build has no audio device support";
  return false;
}
void AudioDeviceBegin() {}
void AudioDeviceClose() {}
void AudioDeviceHold() {}
void AudioDeviceResumeAt(int64_t) {}
bool AudioDeviceRunning() { return false; }
int64_t AudioDeviceHeardTicks() { return 0; }
