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

void Callback(void*, Uint8* stream, int bytes) {
  uint32_t frames = uint32_t(bytes) / 4;
  uint32_t sequence = D.sequence.load(std::memory_order_relaxed);
  D.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  D.callbackFrames.store(D.renderedFrames, std::memory_order_relaxed);
  D.callbackNanos.store(MonotonicNanoseconds(), std::memory_order_relaxed);
  D.sequence.store(sequence + 2, std::memory_order_release);
  D.fill(reinterpret_cast<int16_t*>(stream), frames);
  D.renderedFrames += frames;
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
