// The tools' way to the player: a scope that lends them the global player, the card and the
// audio renderer and puts back what it found, and a player of their own (rendering, song
// timing, tick traces) loaded inside such a scope.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/audio_render.h"
#include "music/card.h"
#include "music/card_state.h"

struct PlayerState;

// Saves the global player pointer, the card's voices and ramp policy and the audio renderer's
// state; then leaves no player, a silent card with its short ramps and a stopped renderer.
// Puts all of it back when it ends. The card's memory is not saved: a player loaded with a card
// copies its samples there.
struct PlayerScope {
  PlayerScope();
  ~PlayerScope();
  PlayerScope(const PlayerScope&) = delete;
  PlayerScope& operator=(const PlayerScope&) = delete;

  PlayerState* savedPlayer;
  CardRampPolicy savedRampPolicy;
  AudioRenderState savedRender;
  std::unique_ptr<CardVoice[]> savedVoices;  // CardSlotCount slots
};

// A checked module loaded into a work area that lives as long as the record, in the global
// player's place for as long as the record's scope lasts. A module whose samples are
// delta-coded is copied (MusicLoad decodes them in place); any other is played where it is and
// must outlive the record.
struct PrivatePlayer {
  std::vector<uint8_t> image;            // the copy of a delta-coded module, decoded by MusicLoad
  std::unique_ptr<uint64_t[]> workArea;  // the player's state
  PlayerScope scope;                     // last, so it ends first: the player is put back
                                         // before its work area goes
};

// Checks `module` and loads it (or its copy) with the card at `port` (0: no card), whose memory is
// made as large as the module's samples need (the image of an XM module may bring more than
// 1 MiB). False, with the reason in `error`, for an image that is not a valid module.
bool LoadPrivatePlayer(const std::vector<uint8_t>& module, uint16_t port, PrivatePlayer& player,
                       std::string& error);

// A bit per channel of the loaded player whose key is released (a key-off given, and no note
// since), for CardTickEnds.
uint32_t ReleasedKeys();
