// Our replayer's sound with FastTracker II's volume ramps instead of the card's short ones, to
// hold it against FastTracker II's own recordings: the card's FastTracker ramp policy, with the
// ticks run here between mixes so that each tick's length is known when it ends.
#include "module/private_player.h"
#include "music/audio_render.h"
#include "music/card.h"
#include "music/player.h"
#include "xm_check.h"

bool RenderWithFt2Ramps(const std::vector<uint8_t>& image, uint32_t rate, uint64_t frames,
                        Stereo& stereo, std::string& error) {
  PrivatePlayer player;
  if (!LoadPrivatePlayer(image, 0x240, player, error)) return false;
  CardSetRampPolicy(CardRampPolicy::FastTracker);
  ResetSong(0);
  const int64_t start = PlayerNextTickTime();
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
    uint32_t releasedBefore = ReleasedKeys();
    CardTickBegins();
    PlayerTick();
    uint64_t nextFrame = uint64_t(AudioFrameAt(PlayerNextTickTime() - start, rate));
    CardTickEnds(uint32_t(nextFrame - done), rate, ReleasedKeys() & ~releasedBefore);
  }
  return true;
}
