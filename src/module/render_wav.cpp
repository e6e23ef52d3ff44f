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

bool RenderModule(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames, int startOrder,
                  std::vector<int16_t>& stereo, std::string& error) {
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
  stereo.assign(2 * frames, 0);
  uint64_t done = 0;
  while (done < frames) {
    uint64_t count = frames - done < 65536 ? frames - done : 65536;
    RenderAudio(stereo.data() + 2 * done, uint32_t(count));
    done += count;
  }
  return true;  // the player's scope puts back the player, the card and the renderer
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& stereo, uint32_t rate) {
  uint32_t dataBytes = uint32_t(stereo.size() * 2);
  std::vector<uint8_t> out(44 + size_t(dataBytes));
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  std::memcpy(&out[0], "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, rate);
  put32(28, rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, dataBytes);
  for (size_t i = 0; i < stereo.size(); i++) put16(44 + 2 * i, uint16_t(stereo[i]));
  return out;
}
