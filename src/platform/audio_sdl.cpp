// The live audio device (SDL2): its callback has the music's renderer fill each buffer, and the
// clock of the sound being heard is read from when the callbacks come and how much is queued.
// The callback never waits for the intro; the intro reads the clock without locks.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/audio_out.h"
#include "platform/platform.h"
#include "platform/window_state.h"

namespace {
SDL_AudioDeviceID Device = 0;
AudioFillFunction Fill = nullptr;
uint32_t DeviceRate = 48000;
uint32_t QueuedFrames = 0;  // frames the device holds ahead of what is heard

// Published by the callback as a sequence lock: odd while it writes.
std::atomic<uint32_t> Sequence{0};
std::atomic<int64_t> CallbackFrames{0};  // frames rendered before the latest callback
std::atomic<int64_t> CallbackNanos{0};   // when it came
int64_t RenderedFrames = 0;              // callback thread only
int64_t HeardFloor = 0;                  // intro thread only: the clock never runs back

void Callback(void*, Uint8* stream, int bytes) {
  uint32_t frames = uint32_t(bytes) / 4;
  uint32_t sequence = Sequence.load(std::memory_order_relaxed);
  Sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  CallbackFrames.store(RenderedFrames, std::memory_order_relaxed);
  CallbackNanos.store(MonotonicNanoseconds(), std::memory_order_relaxed);
  Sequence.store(sequence + 2, std::memory_order_release);
  Fill(reinterpret_cast<int16_t*>(stream), frames);
  RenderedFrames += frames;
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
  Fill = fill;
  Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (Device == 0) {
    *reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  DeviceRate = uint32_t(have.freq);
  QueuedFrames = have.samples;
  RenderedFrames = 0;
  HeardFloor = 0;
  Sequence.store(0);
  *rate = DeviceRate;
  return true;
}
}  // namespace

bool AudioDeviceOpen(AudioFillFunction fill, uint32_t* rate, const char** reason) {
  return OpenDevice(fill, rate, reason);
}

// From here on the window's clock is the clock of the sound being heard.
void AudioDeviceBegin() {
  if (!Device) return;
  WindowSetTimerSource(AudioDeviceHeardTicks);
  SDL_PauseAudioDevice(Device, 0);
}

void AudioDeviceClose() {
  if (!Device) return;
  SDL_CloseAudioDevice(Device);  // returns once no callback runs
  Device = 0;
  WindowSetTimerSource(nullptr);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDeviceRunning() { return Device != 0; }

int64_t AudioDeviceHeardTicks() {
  uint32_t before, after;
  int64_t frames, nanos;
  do {
    before = Sequence.load(std::memory_order_acquire);
    frames = CallbackFrames.load(std::memory_order_relaxed);
    nanos = CallbackNanos.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    after = Sequence.load(std::memory_order_relaxed);
  } while (before != after || (before & 1));
  if (before == 0) return 0;  // no buffer asked for yet
  // The buffer being filled at the callback is heard once the queued frames have played.
  int64_t elapsed = (MonotonicNanoseconds() - nanos) * int64_t(DeviceRate) / 1000000000;
  int64_t heard = frames - int64_t(QueuedFrames) + elapsed;
  if (heard > frames) heard = frames;  // a late callback holds the clock with the sound
  if (heard < HeardFloor) heard = HeardFloor;
  HeardFloor = heard;
  return heard * TimerHz / DeviceRate;
}
