// A player of their own for the tools (rendering, song timing): a checked copy of a module
// loaded into a work area that lives as long as the record. Takes the global player's place.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PrivatePlayer {
  std::vector<uint8_t> image;           // the module, decoded in place by MusicLoad
  std::unique_ptr<uint64_t[]> workArea; // the player's state
};

// Checks `module` and loads a copy of it with the card at `port` (0: no card), whose memory is
// made as large as the module's samples need (the image of an XM module may bring more than
// 1 MiB). False, with the reason in `error`, for an image that is not a valid module.
bool LoadPrivatePlayer(const std::vector<uint8_t>& module, uint16_t port, PrivatePlayer& player,
                       std::string& error);
