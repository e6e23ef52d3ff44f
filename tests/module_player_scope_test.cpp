// The tools' way to the player: a PlayerScope lends them the global player, the card's voices
// and ramp policy and the audio renderer, and puts back exactly what it found; the module
// library's players (RenderModule, MeasureSong) neither see the caller's state nor leave any.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "module/private_player.h"
#include "module/render_wav.h"
#include "module/song_timing.h"
#include "music/audio_render.h"
#include "music/card.h"
#include "music/card_state.h"
#include "music/mxm_format.h"
#include "music/player.h"

namespace {

alignas(16) PlayerState Stranger;  // stands for the show's own player

// Some state of the caller's: a player, a voice half way through a ramp, the FastTracker ramps
// and a renderer that has run.
void MessUp() {
  Player = &Stranger;
  CardReset();
  CardVoice& v = CardVoices[30];  // a voice the built-in module does not use, looping
  v.playing = 1;
  v.mode = mxm::ModeLooped;
  v.lastValue = 60000;
  v.positionX32 = 12345ull << 32;
  v.valuesPerSecond = 8363;
  v.targetLeft16 = 9000;
  v.gainLeft16 = 4000;
  v.rampLeft16 = 10;
  v.rampFrames = 500;
  CardVoices[CardVoiceCount + 3].playing = 1;
  CardVoices[CardVoiceCount + 3].releasing = 1;
  CardSetRampPolicy(CardRampPolicy::FastTracker);
  AudioRender.output = AudioOutputKind::Track;
  AudioRender.rate = 44100;
  AudioRender.renderedFrames = 777;
}

struct Saved {
  PlayerState* player;
  CardVoice voices[CardSlotCount];
  CardRampPolicy policy;
  AudioRenderState render;
};

Saved Save() {
  Saved s;
  s.player = Player;
  std::memcpy(s.voices, CardVoices, sizeof CardVoices);
  s.policy = CardRampPolicyInForce();
  s.render = AudioRender;
  return s;
}

void ExpectRestored(const Saved& s) {
  EXPECT_EQ(Player, s.player);
  EXPECT_EQ(std::memcmp(s.voices, CardVoices, sizeof CardVoices), 0) << "the card's voices";
  EXPECT_EQ(CardRampPolicyInForce(), s.policy);
  EXPECT_EQ(AudioRender.output, s.render.output);
  EXPECT_EQ(AudioRender.rate, s.render.rate);
  EXPECT_EQ(AudioRender.renderedFrames, s.render.renderedFrames);
}

std::vector<uint8_t> BuiltIn() { return std::vector<uint8_t>(MusicModule, MusicModule + MusicModuleBytes); }

void Restore() {
  Player = nullptr;
  CardReset();
  CardSetRampPolicy(CardRampPolicy::Short);
  AudioRender = AudioRenderState{};
}

TEST(PlayerScope, LendsAClearedPlayerCardAndRendererAndPutsThemBack) {
  MessUp();
  const Saved before = Save();
  {
    PlayerScope scope;
    EXPECT_EQ(Player, nullptr);
    for (const CardVoice& v : CardVoices) EXPECT_FALSE(v.playing);
    EXPECT_EQ(CardRampPolicyInForce(), CardRampPolicy::Short);
    EXPECT_EQ(AudioRender.renderedFrames, 0);
    EXPECT_EQ(AudioRender.output, AudioOutputKind::Silent);
    // Play a little with a player of its own, as the tools do.
    PrivatePlayer player;
    std::string error;
    ASSERT_TRUE(LoadPrivatePlayer(BuiltIn(), 0x240, player, error)) << error;
    ResetSong(0);
    CardSetRampPolicy(CardRampPolicy::FastTracker);
    for (int i = 0; i < 200; i++) PlayerTick();
    EXPECT_NE(Player, nullptr);
  }
  ExpectRestored(before);
  Restore();
}

TEST(PlayerScope, TheLibrarysPlayersNeitherSeeNorLeaveTheCallersState) {
  std::vector<int16_t> clean, messy;
  std::string error;
  Restore();
  ASSERT_TRUE(RenderModule(BuiltIn(), 22050, 22050, 2, clean, error)) << error;
  MessUp();
  const Saved before = Save();
  ASSERT_TRUE(RenderModule(BuiltIn(), 22050, 22050, 2, messy, error)) << error;
  ExpectRestored(before);
  EXPECT_EQ(clean, messy) << "the same sound whatever the card held before";
  SongTiming timing;
  ASSERT_TRUE(MeasureSong(BuiltIn(), 4, timing, error)) << error;
  ExpectRestored(before);
  // A module refused at load leaves everything as it was, too.
  std::vector<uint8_t> broken = BuiltIn();
  broken[0] = 'X';
  EXPECT_FALSE(RenderModule(broken, 22050, 100, 0, messy, error));
  ExpectRestored(before);
  Restore();
}

}  // namespace
