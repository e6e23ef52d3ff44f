// The live audio device (SDL2): its callback has the music's renderer fill each buffer, and the
// clock of the sound being heard is read from when the callbacks come and how much is queued.
// The callback never waits for the intro; the intro reads the clock without locks. Its state is
// AudioDevice (platform_state.h).
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/audio_out.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

static_assert(sizeof(SDL_AudioDeviceID) == sizeof(AudioDeviceState::device));

namespace {
AudioDeviceState& D = AudioDevice;

// Frames over which the sound ramps in after a pause or a seek (10 ms at 48 kHz).
uint32_t RampInFrames() { return D.rate / 100 > 0 ? D.rate / 100 : 1; }

void Callback(void*, Uint8* stream, int bytes) {
  uint32_t frames = uint32_t(bytes) / 4;
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int fade = D.fade.load(std::memory_order_acquire);
  if (fade == AudioFaded) {
    // Held: silence until the device is stopped, nothing rendered.
    for (uint32_t i = 0; i < 2 * frames; i++) out[i] = 0;
    return;
  }
  uint32_t sequence = D.sequence.load(std::memory_order_relaxed);
  D.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  D.callbackFrames.store(D.renderedFrames, std::memory_order_relaxed);
  D.callbackNanos.store(MonotonicNanoseconds(), std::memory_order_relaxed);
  D.sequence.store(sequence + 2, std::memory_order_release);
  D.fill(out, frames);
  D.renderedFrames += frames;
  if (fade == AudioFading) {
    // Out over this buffer, down to silence at its end: no click.
    for (uint32_t i = 0; i < frames; i++) {
      int32_t gain = int32_t((frames - 1 - i) * 256 / frames);
      out[2 * i] = int16_t(out[2 * i] * gain / 256);
      out[2 * i + 1] = int16_t(out[2 * i + 1] * gain / 256);
    }
    D.fade.store(AudioFaded, std::memory_order_release);
  } else if (D.rampInLeft > 0) {
    uint32_t ramp = RampInFrames();
    for (uint32_t i = 0; i < frames && D.rampInLeft > 0; i++, D.rampInLeft--) {
      int32_t gain = int32_t((ramp - D.rampInLeft) * 256 / ramp);
      out[2 * i] = int16_t(out[2 * i] * gain / 256);
      out[2 * i + 1] = int16_t(out[2 * i + 1] * gain / 256);
    }
  }
}

// The sound libraries SDL probes (ALSA above all) print their own complaints on a machine
// without a sound card; SDL's error says why in one line, so those are kept off stderr.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

bool OpenDevice(AudioFillFunction fill, uint32_t* rate, const char** reason) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *reason = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Callback;
  SDL_AudioSpec have{};
  D.fill = fill;
  D.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (D.device == 0) {
    *reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  D.rate = uint32_t(have.freq);
  D.queuedFrames = have.samples;
  D.renderedFrames = 0;
  D.heardFloor = 0;
  D.sequence.store(0);
  D.fade.store(AudioPlaying);
  D.rampInLeft = 0;
  D.held = false;
  *rate = D.rate;
  return true;
}
}  // namespace

bool AudioDeviceOpen(AudioFillFunction fill, uint32_t* rate, const char** reason) {
  return OpenDevice(fill, rate, reason);
}

void AudioDeviceBegin() {
  if (D.device) SDL_PauseAudioDevice(D.device, 0);
}

void AudioDeviceClose() {
  if (!D.device) return;
  SDL_CloseAudioDevice(D.device);  // returns once no callback runs
  D.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDeviceRunning() { return D.device != 0; }

void AudioDeviceHold() {
  if (!D.device || D.held) return;
  D.fade.store(AudioFading, std::memory_order_release);
  // The callback fades the buffer it fills next; a device that has stopped calling is held as it is.
  for (int i = 0; i < 200 && D.fade.load(std::memory_order_acquire) != AudioFaded; i++) SDL_Delay(1);
  SDL_PauseAudioDevice(D.device, 1);  // returns once no callback runs
  D.held = true;
}

void AudioDeviceResumeAt(int64_t timerTicks) {
  if (!D.device) return;
  int64_t frames = AudioFrameAt(timerTicks, D.rate);
  // No callback runs while the device is stopped: the clock is set as if a buffer from the new
  // place had just been queued.
  D.renderedFrames = frames;
  uint32_t sequence = (D.sequence.load(std::memory_order_relaxed) | 1) + 1;
  D.callbackFrames.store(frames + int64_t(D.queuedFrames), std::memory_order_relaxed);
  D.callbackNanos.store(MonotonicNanoseconds(), std::memory_order_relaxed);
  D.sequence.store(sequence, std::memory_order_release);
  D.heardFloor = frames;
  D.rampInLeft = RampInFrames();
  D.fade.store(AudioPlaying, std::memory_order_release);
  D.held = false;
  SDL_PauseAudioDevice(D.device, 0);
}

int64_t AudioDeviceHeardTicks() {
  uint32_t before, after;
  int64_t frames, nanos;
  do {
    before = D.sequence.load(std::memory_order_acquire);
    frames = D.callbackFrames.load(std::memory_order_relaxed);
    nanos = D.callbackNanos.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    after = D.sequence.load(std::memory_order_relaxed);
  } while (before != after || (before & 1));
  if (before == 0) return 0;  // no buffer asked for yet
  // The buffer being filled at the callback is heard once the queued frames have played.
  int64_t elapsed = (MonotonicNanoseconds() - nanos) * int64_t(D.rate) / 1000000000;
  int64_t heard = frames - int64_t(D.queuedFrames) + elapsed;
  if (heard > frames) heard = frames;  // a late callback holds the clock with the sound
  if (heard < D.heardFloor) heard = D.heardFloor;
  D.heardFloor = heard;
  return heard * TimerHz / D.rate;
}
