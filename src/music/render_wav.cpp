// RenderModule and WavBytes: a module's sound on its own, frame for frame as the show's sound
// track renders it.
#include "music/render_wav.h"

#include <cstring>
#include <memory>

#include "music/audio_render.h"
#include "music/card.h"
#include "music/music.h"
#include "music/private_player.h"
#include "music/player.h"

bool RenderModuleBlocks(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        int startOrder, RenderSink sink, void* context, std::string& error) {
  CardReset();
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0x240, player, error)) return false;
  ResetSong(startOrder);
  Player->playing = 1;
  PlayerAttachRenderer(true);
  AudioRender = AudioRenderState{};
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
  bool stopped = false;
  for (uint64_t done = 0; done < frames && !stopped;) {
    uint32_t count = uint32_t(frames - done < RenderBlockFrames ? frames - done : RenderBlockFrames);
    RenderAudio(block.data(), count);
    stopped = !sink(block.data(), count, context);
    done += count;
  }
  Player->playing = 0;
  PlayerAttachRenderer(false);
  AudioRender = AudioRenderState{};
  CardReset();
  Player = nullptr;
  if (stopped) error.clear();
  return !stopped;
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

static void Put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

static void Put32(uint8_t* at, uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

void WavHeader(uint8_t header[WavHeaderBytes], uint32_t rate, uint64_t frames) {
  uint32_t dataBytes = uint32_t(frames * 4);
  std::memcpy(header, "RIFF", 4);
  Put32(header + 4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, 16);
  Put16(header + 20, 1);
  Put16(header + 22, 2);
  Put32(header + 24, rate);
  Put32(header + 28, rate * 4);
  Put16(header + 32, 4);
  Put16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, dataBytes);
}

void WavSampleBytes(const int16_t* stereo, uint32_t frames, uint8_t* bytes) {
  for (size_t i = 0; i < 2 * size_t(frames); i++) Put16(bytes + 2 * i, uint16_t(stereo[i]));
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate) {
  std::vector<uint8_t> out(WavHeaderBytes + 2 * stereo.size());
  WavHeader(out.data(), rate, stereo.size() / 2);
  WavSampleBytes(stereo.data(), uint32_t(stereo.size() / 2), out.data() + WavHeaderBytes);
  return out;
}
