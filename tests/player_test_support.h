// What the player's tests share: looped waves, instruments of one sample, a small module loaded
// on a fresh card, and a channel as it stands after each tick.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "music/card.h"
#include "music/music.h"
#include "music/player.h"
#include "mxm_test_images.h"

namespace testmxm {

// A looped square wave of 64 values.
inline Sample Square(uint8_t volume = 64, uint8_t panning = 128) {
  Sample s;
  for (int i = 0; i < 64; i++) s.values.push_back(int16_t(i < 32 ? 100 : -100));
  s.looped = true;
  s.volume = volume;
  s.panning = panning;
  return s;
}

// A looped rising saw of `values` values.
inline Sample Saw(int values = 64) {
  Sample s;
  for (int i = 0; i < values; i++) s.values.push_back(int16_t(i * 4 - 128));
  s.looped = true;
  return s;
}

inline Instrument OneSample(Sample s) {
  Instrument ins;
  ins.samples = {s};
  return ins;
}

// One pattern of `events` on two channels at `speed` ticks a row.
inline Module TwoChannels(std::vector<Event> events, std::vector<Instrument> instruments, uint8_t speed,
                          bool linear = true) {
  Module m;
  m.channels = 2;
  m.speed = speed;
  if (!linear) m.flags = 0;
  m.instruments = instruments;
  m.patterns[0].events = events;
  return m;
}

// The module's image, loaded on a card just reset (at `port`); kept for as long as it plays.
alignas(16) inline uint8_t PlayerWorkArea[MusicWorkAreaBytes];
inline std::vector<uint8_t> LoadedImage;

inline void LoadOnCard(const Module& m, uint16_t port = 0x240) {
  LoadedImage = Build(m);
  CardReset();
  ASSERT_EQ(MusicLoad(PlayerWorkArea, 65536, LoadedImage.data(), uint32_t(LoadedImage.size()), port), 1);
}

// Channel c after each of `ticks` ticks.
inline std::vector<PlayerChannel> RunTicks(int ticks, int c = 0) {
  std::vector<PlayerChannel> out;
  for (int i = 0; i < ticks; i++) {
    PlayerTick();
    out.push_back(Player->channels[c]);
  }
  return out;
}

}  // namespace testmxm
