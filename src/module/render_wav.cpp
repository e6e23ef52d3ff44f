// RenderModule and WavBytes: a module's sound on its own, frame for frame as the show's sound
// track renders it.
#include "module/render_wav.h"

#include <cstring>
#include <memory>

#include "module/private_player.h"
#include "music/audio_render.h"
#include "music/card.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/wav_encoder.h"

bool RenderModuleBlocks(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        int startOrder, RenderSink sink, void* context, std::string& error) {
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0x240, player, error)) return false;
  ResetSong(startOrder);
  Player->playing = 1;
  PlayerAttachRenderer(true);
  AudioRender.output = AudioOutputKind::Track;
  AudioRender.rate = rate;
  // Render and drop the lead-in up to the frame of tick 0.
  int64_t leadIn = AudioFrameAt(Player->firstTickAt, rate);
  std::vector<int16_t> skip(4096);
  while (AudioRender.renderedFrames < leadIn) {
    int64_t left = leadIn - AudioRender.renderedFrames;
    RenderAudio(skip.data(), uint32_t(left < 2048 ? left : 2048));
  }
  std::vector<int16_t> block(2 * size_t(frames < RenderBlockFrames ? frames : RenderBlockFrames));
  for (uint64_t done = 0; done < frames;) {
    uint32_t count = uint32_t(frames - done < RenderBlockFrames ? frames - done : RenderBlockFrames);
    RenderAudio(block.data(), count);
    if (!sink(block.data(), count, context)) {
      error.clear();
      return false;
    }
    done += count;
  }
  return true;  // the player's scope puts back the player, the card and the renderer
}

bool RenderModule(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames, int startOrder,
                  std::vector<int16_t>& stereo, std::string& error) {
  stereo.clear();
  stereo.reserve(2 * frames);
  auto append = [](const int16_t* values, uint32_t count, void* into) {
    auto& out = *static_cast<std::vector<int16_t>*>(into);
    out.insert(out.end(), values, values + 2 * size_t(count));
    return true;
  };
  return RenderModuleBlocks(image, rate, frames, startOrder, append, &stereo, error);
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate) {
  uint64_t frames = stereo.size() / 2;
  std::vector<uint8_t> out(WavHeaderBytes + size_t(frames) * 4);
  EncodeWavHeader(out.data(), rate, frames);
  const uint32_t block = 1u << 20;
  for (uint64_t done = 0; done < frames; done += block) {
    uint32_t count = uint32_t(frames - done < block ? frames - done : block);
    EncodeWavFrames(stereo.data() + 2 * done, count, out.data() + WavHeaderBytes + 4 * done);
  }
  return out;
}
