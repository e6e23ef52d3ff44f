// The show's state as start-up leaves it, kept so that a seek can put the show back there
// without building the tables again: every subsystem's record of play-time variables and the
// buffers the buffer table marks as changed while playing, each copied whole. The song puts
// itself back (MusicRestart); the tables the show only reads stay as they are.
#include <cstdio>
#include <cstring>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

namespace {
constexpr size_t SavedBytes = 512 * 1024;  // room for the changed buffers (498,156 bytes today)

struct ShowStart {
  EffectsState effects;
  Render3dState render3d;
  PaletteFadeState fade;
  TimelineState timeline;
  StepClockState clock;
  bool kept;
  uint8_t buffers[SavedBytes];
};
ShowStart Saved;  // written by SaveShowStart, read by RestoreShowStart

// Every record with its kept copy; `copy(live, kept)` copies one way or the other.
template <typename Copy>
void ForEachRecord(Copy copy) {
  copy(Effects, Saved.effects);
  copy(Render3d, Saved.render3d);
  copy(PaletteFade, Saved.fade);
  copy(Timeline, Saved.timeline);
  copy(StepClock, Saved.clock);
}

template <typename Copy>
void ForEachChangedBuffer(Copy copy) {
  size_t at = 0;
  for (const BufferSlot& slot : BufferTable) {
    if (slot.use != BufferUse::Changed) continue;
    copy(static_cast<uint8_t*>(*slot.target), Saved.buffers + at, size_t(slot.bytes));
    at += slot.bytes;
  }
}

[[noreturn]] void CannotSeek(const char* why) {
  std::fprintf(stderr, "plonkworthy: the show's start cannot be kept for seeking: %s\n", why);
  ExitProgram(1);
}
}  // namespace

void SaveShowStart() {
  size_t total = 0;
  ForEachChangedBuffer([&](uint8_t*, uint8_t*, size_t bytes) { total += bytes; });
  if (total > SavedBytes) CannotSeek("the buffers changed while playing outgrow the room kept for them");
  ForEachChangedBuffer([](uint8_t* buffer, uint8_t* copy, size_t bytes) { std::memcpy(copy, buffer, bytes); });
  ForEachRecord([](auto& live, auto& kept) { kept = live; });
  Saved.kept = true;
}

void RestoreShowStart() {
  if (!Saved.kept) CannotSeek("a seek came before the show started");
  ForEachChangedBuffer([](uint8_t* buffer, uint8_t* copy, size_t bytes) { std::memcpy(buffer, copy, bytes); });
  ForEachRecord([](auto& live, const auto& kept) { live = kept; });
  MusicRestart();
}
