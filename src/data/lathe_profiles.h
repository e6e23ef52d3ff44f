// The five lathe profiles of the object store: nine (height, radius) pairs each, ring 0 first.
#pragma once
#include <cstdint>

constexpr int LatheRings = 9;
constexpr int LatheProfileCount = 5;

struct LatheProfile {
  int16_t pairs[LatheRings][2];
};
static_assert(sizeof(LatheProfile) == 36);

extern const LatheProfile LatheProfiles[LatheProfileCount];
