// The precalculated effect tables as a whole, by hash: any change to the generator, the maps,
// the fire warm-up or the lookup tables (including a faster loop that is not bit-identical)
// shows up here. The values are those of the tables as first built, checked by eye and
// against a separate slow model of the same steps.
#include <gtest/gtest.h>

#include <cstdio>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "test_support.h"

namespace {
uint64_t Fnv1a64(const void* data, size_t bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < bytes; i++) {
    hash ^= static_cast<const uint8_t*>(data)[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}
}  // namespace

TEST(EffectTables, HashesOfTheStartUpTables) {
  ResetIntroState();
  GenerateHeightMap();
  FillTexture();
  BuildSurfaceTables();
  WarmUpFire();
  BuildLookupTables();
  const struct {
    const char* name;
    const void* data;
    size_t bytes;
    uint64_t hash;
  } tables[] = {
      {"HeightMap", HeightMap, 65536, 0xECE9ABBCE3CDBE38ull},
      {"Texture", Texture, 65536, 0xE22DBD1D789996A7ull},
      {"BumpNoise", BumpNoise, 65536, 0xF67DB92CFE405F96ull},
      {"BumpOffsetU", BumpOffsetU, 65536, 0xF301BA5ADB82C4C4ull},
      {"BumpOffsetV", BumpOffsetV, 65536, 0x0698BE5461546E47ull},
      {"LightMap", LightMap, 65536, 0x0BB85D06B3A26C4Full},
      {"FireBuffer", FireBuffer, 35840, 0x332D9C624ED6A31Dull},
      {"RingTable", RingTable, 128000, 0xE93695F8E251170Dull},
      {"TunnelTable", TunnelTable, 128000, 0x8C5AA6B1D221D0C0ull},
  };
  for (const auto& t : tables) {
    uint64_t hash = Fnv1a64(t.data, t.bytes);
    EXPECT_EQ(hash, t.hash) << t.name << std::hex << " 0x" << hash;
  }
}
