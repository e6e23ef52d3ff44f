// The music player as the intro uses it: six operations, called in this order.
#pragma once
#include <cstdint>

// The card's base port 0x2x0 from an ULTRASND value "2x0,...", or 0. `environment` is a
// NULL-terminated array of "NAME=value" strings.
uint16_t MusicInit(const char* const* environment);
// Loads an MXM image (decoding its samples in place) into the player's work area. Returns 1,
// or 0 if the image is not a valid MXM module.
int MusicLoad(uint8_t* workArea, uint32_t longestInterval, uint8_t* module, uint32_t moduleBytes,
              uint16_t port);
void MusicStart(int order);
// (order << 8) | row of the row playing now.
uint16_t MusicGetPosition();
// Timer ticks, negative at first, passing 0 one player tick after row 0 began.
int32_t MusicGetTimer();
void MusicStop();
// For a seek: the song back at its start, on a quiet card, where the sound's way out stays open
// (the host's clock is put back by the seek itself).
void MusicRestart();
// For a seek: everything the song does up to timer time t, its sound rendered and thrown away.
void MusicReplayUntil(int64_t t);
// The position (order << 8 | row) at timer time t, once the song has been replayed up to it.
uint16_t MusicPositionAt(int64_t t);

// Beside the player's operations: undoes the delta coding of a valid image's samples in place
// and clears its flag, as MusicLoad does to an image that still has it, for a caller that plays
// one image more than once and would not copy it for each.
void MusicDecodeSamples(uint8_t* module);
