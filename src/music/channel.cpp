// The replayer's channels. This first version runs only the effects that move the song.
#include <cstring>

#include "music/player.h"

void ResetChannels() {
  PlayerState& p = *Player;
  std::memset(p.channels, 0, sizeof p.channels);
  for (int c = 0; c < mxm::MaxChannels; c++) p.channels[c].panning = p.header[mxm::ChannelPanning + c];
}

void ChannelRowStart(PlayerChannel& channel, const RowEvent& event) {
  channel.event = event;
  SongRowEffect(channel, event.effect, event.param);
}

void ChannelTickEffects(PlayerChannel&) {}
void ChannelUpdateOutput(PlayerChannel&) {}
void SendChannelsToCard() {}
void SilenceCard() {}
