// Our replayer's sound with FastTracker II's volume ramps instead of the card's short ones, to
// hold it against FastTracker II's own recordings: a new sample fades in (and the sound it
// cuts fades out) over 5 ms, as does a key-off's cut, and any other change of a voice's volume
// or panning glides over the whole tick to the next one.
#include <memory>

#include "module/private_player.h"
#include "music/audio_render.h"
#include "music/card.h"
#include "music/card_state.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"
#include "xm_check.h"

namespace {

// Sets a slot's gains to glide from where they are to its targets over `frames` frames; the
// mixer then leaves the glide alone, as its targets are met.
void Glide(CardVoice& v, uint32_t frames) {
  if (frames == 0) frames = 1;
  v.rampToLeft16 = v.targetLeft16;
  v.rampToRight16 = v.targetRight16;
  v.rampLeft16 = (v.targetLeft16 - v.gainLeft16) / int32_t(frames);
  v.rampRight16 = (v.targetRight16 - v.gainRight16) / int32_t(frames);
  v.rampFrames = frames;
}

}  // namespace

bool RenderWithFt2Ramps(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        Stereo& stereo, std::string& error) {
  CardReset();
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0x240, player, error)) return false;
  ResetSong(0);
  const int64_t start = PlayerNextTickTime();
  const uint32_t quick = rate / 200;  // 5 ms
  stereo.assign(2 * frames, 0);
  uint64_t done = 0;
  while (done < frames) {
    uint64_t tickFrame = uint64_t(AudioFrameAt(PlayerNextTickTime() - start, rate));
    while (done < frames && done < tickFrame) {
      uint64_t count = tickFrame - done < 65536 ? tickFrame - done : 65536;
      if (count > frames - done) count = frames - done;
      CardMix(stereo.data() + 2 * done, uint32_t(count), rate);
      done += count;
    }
    if (done >= frames) break;
    uint64_t before[CardVoiceCount];
    uint8_t released[CardVoiceCount] = {};
    for (int c = 0; c < CardVoiceCount; c++) {
      before[c] = CardVoices[c].positionX32;
      if (c < Player->channelCount) released[c] = Player->channels[c].keyReleased;
    }
    PlayerTick();
    uint64_t nextFrame = uint64_t(AudioFrameAt(PlayerNextTickTime() - start, rate));
    for (int c = 0; c < CardVoiceCount; c++) {
      CardVoice& v = CardVoices[c];
      CardVoice& out = CardVoices[CardVoiceCount + c];
      // A start puts the position at its first value, which a running voice never lands on
      // again exactly between two ticks.
      bool started = v.playing && v.gainLeft16 == 0 && v.gainRight16 == 0 && v.rampFrames == 0 &&
                     v.positionX32 != before[c];
      if (out.playing && out.releasing && (out.targetLeft16 != out.rampToLeft16 || out.targetRight16 != out.rampToRight16))
        Glide(out, quick);
      if (!v.playing) continue;
      // A key-off that cuts the volume (no volume envelope) fades out as quickly as a start.
      bool cut = c < Player->channelCount && Player->channels[c].keyReleased && !released[c] &&
                 v.targetLeft16 == 0 && v.targetRight16 == 0;
      if (started || cut) Glide(v, quick);
      else if (v.targetLeft16 != v.rampToLeft16 || v.targetRight16 != v.rampToRight16)
        Glide(v, uint32_t(nextFrame - done));
    }
  }
  CardReset();
  Player = nullptr;
  return true;
}
