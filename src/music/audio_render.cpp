// The audio renderer: mixes the card in stretches that end exactly at the frame of the next
// player tick, so ticks and sound share one timeline with no drift, and hands the frames to the
// live device or to the headless sound track.
#include "music/audio_render.h"

#include <cstddef>

#include "music/card.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/audio_out.h"
#include "platform/platform.h"

AudioRenderState AudioRender;

namespace {
constexpr uint32_t TrackBufferFrames = 1024;
int16_t TrackBuffer[TrackBufferFrames * 2];
}  // namespace

void RenderAudio(int16_t* out, uint32_t frames) {
  const uint32_t rate = AudioRender.rate;
  while (frames > 0) {
    int64_t tickFrame = AudioFrameAt(PlayerNextTickTime(), rate);
    if (tickFrame <= AudioRender.renderedFrames) {
      PlayerTick();
      continue;
    }
    int64_t stretch = tickFrame - AudioRender.renderedFrames;
    uint32_t count = stretch < int64_t(frames) ? uint32_t(stretch) : frames;
    CardMix(out, count, rate);
    out += 2 * size_t(count);
    frames -= count;
    AudioRender.renderedFrames += count;
  }
}

void RenderAudioUntil(int64_t t) {
  if (AudioRender.output != AudioOutputKind::Track) return;
  int64_t target = AudioFrameAt(t, AudioRender.rate);
  while (AudioRender.renderedFrames < target) {
    int64_t left = target - AudioRender.renderedFrames;
    uint32_t count = left < TrackBufferFrames ? uint32_t(left) : TrackBufferFrames;
    RenderAudio(TrackBuffer, count);
    HostAudioWrite(TrackBuffer, count);
  }
  while (PlayerNextTickTime() <= t) PlayerTick();
}

void MusicReplayUntil(int64_t t) {
  if (!Player || !Player->playing) return;
  if (AudioRender.output != AudioOutputKind::Silent) {
    // The card's voices move as they are mixed, so the mix runs; its frames are not kept.
    int64_t target = AudioFrameAt(t, AudioRender.rate);
    while (AudioRender.renderedFrames < target) {
      int64_t left = target - AudioRender.renderedFrames;
      RenderAudio(TrackBuffer, left < TrackBufferFrames ? uint32_t(left) : TrackBufferFrames);
    }
  }
  PlayerAdvanceTo(t);
}

void AudioStart(bool cardPresent) {
  AudioRender = AudioRenderState{};
  AudioRender.output = HostAudioOpen(cardPresent, RenderAudio, RenderAudioUntil, &AudioRender.rate);
  PlayerAttachRenderer(AudioRender.output != AudioOutputKind::Silent);
  HostAudioBegin();
}

void AudioStop() {
  if (AudioRender.output == AudioOutputKind::Track) RenderAudioUntil(HostTimerTicks());
  HostAudioClose();
  AudioRender.output = AudioOutputKind::Silent;
  PlayerAttachRenderer(false);
}
