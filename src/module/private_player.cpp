// PlayerScope, LoadPrivatePlayer: the module checked, copied and loaded into a work area of its
// own, with the global player, the card's voices and the renderer put back afterwards.
#include "module/private_player.h"

#include <algorithm>

#include "music/card.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"

PlayerScope::PlayerScope()
    : savedPlayer(Player), savedRampPolicy(CardRampPolicyInForce()), savedRender(AudioRender),
      savedVoices(new CardVoice[CardSlotCount]) {
  std::copy(CardVoices, CardVoices + CardSlotCount, savedVoices.get());
  Player = nullptr;
  CardReset();
  CardSetRampPolicy(CardRampPolicy::Short);
  AudioRender = AudioRenderState{};
}

PlayerScope::~PlayerScope() {
  Player = savedPlayer;
  std::copy(savedVoices.get(), savedVoices.get() + CardSlotCount, CardVoices);
  CardSetRampPolicy(savedRampPolicy);
  AudioRender = savedRender;
}

bool LoadPrivatePlayer(const std::vector<uint8_t>& module, uint16_t port, PrivatePlayer& player,
                       std::string& error) {
  ModuleProblem problem;
  if (!ValidateModule(module.data(), uint32_t(module.size()), &problem, mxm::XmSampleMemoryBytes)) {
    error = problem.reason;
    return false;
  }
  // An XM module's samples may need a card larger than its own 1 MiB.
  uint64_t sampleBytes = uint64_t(mxm::Read32(&module[mxm::SampleBytes8])) +
                         2 * uint64_t(mxm::Read32(&module[mxm::SampleValues16]));
  if (port && !CardReserveMemory(sampleBytes)) {
    error = "no memory for a card of " + std::to_string(sampleBytes) + " bytes";
    return false;
  }
  // MusicLoad writes into an image only to undo its delta coding: one without it is played where
  // it is, so that its samples are not held once more.
  uint8_t* played = const_cast<uint8_t*>(module.data());
  if (module[mxm::Flags] & mxm::FlagDeltaCoded) {
    player.image = module;
    played = player.image.data();
  }
  player.workArea.reset(new uint64_t[MusicWorkAreaBytes / 8]);
  MusicLoad(reinterpret_cast<uint8_t*>(player.workArea.get()), 65536, played, uint32_t(module.size()), port);
  return true;
}

uint32_t ReleasedKeys() {
  uint32_t keys = 0;
  for (int c = 0; c < Player->channelCount && c < CardVoiceCount; c++)
    if (Player->channels[c].keyReleased) keys |= 1u << c;
  return keys;
}
