// The show's state as start-up leaves it, kept so that a seek can put the show back there
// without building the tables again: the buffers the show writes while it plays and the
// variables of every subsystem. The tables the show only reads stay as they are.
#include <cstring>

#include "effects/effects_state.h"
#include "palette/palette.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

namespace {
// The buffers the show changes as it plays (the object, the fire, the palette and its fade,
// the picture and its scratch), by name in the buffer table.
constexpr const char* ChangedBuffers[] = {
    "DepthBuffer", "WarpGrid",    "DrawOrder",     "SortScratch", "SortCounters", "PositionMatrix",
    "NormalMatrix", "CurrentPalette", "FadeDeltas", "FrameBuffer", "WorkingObject", "MorphDeltas",
    "Object0",      "Object1",     "Object2",       "Object3",     "Object4",      "FireBuffer",
};
constexpr size_t SavedBytes = 512 * 1024;  // more than the buffers above hold together

struct ShowStart {
  uint8_t bytes[SavedBytes];
  bool saved;
  uint16_t randomState;
  double warpParam1, warpParam2;
  uint8_t scrollU, scrollV;
  int8_t scrollSpeedU, scrollSpeedV;
  const uint8_t* currentTexture;
  const uint16_t* currentLookupTable;
  int16_t rotationPeriods[3];
  uint16_t morphStepsLeft;
  uint8_t objectVisible;
  ProjectionWords projection;
  uint16_t fadeStepsLeft;
};
ShowStart Saved;  // written by SaveShowStart, read by RestoreShowStart

template <typename Visit>
void ForEachChangedBuffer(Visit visit) {
  size_t at = 0;
  for (const BufferSlot& slot : BufferTable) {
    for (const char* name : ChangedBuffers) {
      if (std::strcmp(slot.name, name) != 0) continue;
      visit(static_cast<uint8_t*>(*slot.target), Saved.bytes + at, slot.bytes);
      at += slot.bytes;
    }
  }
}
}  // namespace

void SaveShowStart() {
  size_t total = 0;
  ForEachChangedBuffer([&](uint8_t*, uint8_t*, size_t bytes) { total += bytes; });
  if (total > SavedBytes) return;  // cannot happen with the buffer table as it is
  ForEachChangedBuffer([](uint8_t* buffer, uint8_t* copy, size_t bytes) { std::memcpy(copy, buffer, bytes); });
  Saved.randomState = RandomState;
  Saved.warpParam1 = WarpParam1;
  Saved.warpParam2 = WarpParam2;
  Saved.scrollU = ScrollU;
  Saved.scrollV = ScrollV;
  Saved.scrollSpeedU = ScrollSpeedU;
  Saved.scrollSpeedV = ScrollSpeedV;
  Saved.currentTexture = CurrentTexture;
  Saved.currentLookupTable = CurrentLookupTable;
  std::memcpy(Saved.rotationPeriods, RotationPeriods, sizeof Saved.rotationPeriods);
  Saved.morphStepsLeft = MorphStepsLeft;
  Saved.objectVisible = ObjectVisible;
  Saved.projection = ProjectionParams;
  Saved.fadeStepsLeft = FadeStepsLeft;
  Saved.saved = true;
}

bool RestoreShowStart() {
  if (!Saved.saved) return false;
  ForEachChangedBuffer([](uint8_t* buffer, uint8_t* copy, size_t bytes) { std::memcpy(buffer, copy, bytes); });
  RandomState = Saved.randomState;
  WarpParam1 = Saved.warpParam1;
  WarpParam2 = Saved.warpParam2;
  ScrollU = Saved.scrollU;
  ScrollV = Saved.scrollV;
  ScrollSpeedU = Saved.scrollSpeedU;
  ScrollSpeedV = Saved.scrollSpeedV;
  CurrentTexture = Saved.currentTexture;
  CurrentLookupTable = Saved.currentLookupTable;
  std::memcpy(RotationPeriods, Saved.rotationPeriods, sizeof RotationPeriods);
  MorphStepsLeft = Saved.morphStepsLeft;
  ObjectVisible = Saved.objectVisible;
  ProjectionParams = Saved.projection;
  FadeStepsLeft = Saved.fadeStepsLeft;
  ResetRuntimeState();  // the clock and the timeline: both at their program-start values then
  return true;
}
