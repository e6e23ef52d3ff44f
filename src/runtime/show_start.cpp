// The show's state as start-up leaves it, kept so that a seek can put the show back there
// without building the tables again: every subsystem's record of play-time variables, the
// display, and the buffers the buffer table marks as changed while playing, each copied whole.
// The song puts itself back (MusicRestart); the tables the show only reads stay as they are.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

namespace {
constexpr size_t SavedBytes = 512 * 1024;  // room for the changed buffers (498,156 bytes today)

[[noreturn]] void CannotSeek(const char* why) {
  std::fprintf(stderr, "plonkworthy: the show's start cannot be kept for seeking: %s\n", why);
  ExitProgram(1);
}

struct ShowStart {
  EffectsState effects;
  Render3dState render3d;
  PaletteFadeState fade;
  TimelineState timeline;
  StepClockState clock;
  uint8_t screen[ScreenBytes];
  Dac colours;
  bool kept;
  uint8_t buffers[SavedBytes];
};
ShowStart Saved;  // written by SaveShowStart, read by RestoreShowStart

// Every record and every changed buffer with its kept copy: `copy(live, kept, bytes)`.
template <typename Copy>
void ForEachKept(Copy copy) {
  auto record = [&](auto& live, auto& kept) {
    static_assert(std::is_same_v<decltype(live), decltype(kept)>);
    copy(&live, &kept, sizeof kept);
  };
  record(Effects, Saved.effects);
  record(Render3d, Saved.render3d);
  record(PaletteFade, Saved.fade);
  record(Timeline, Saved.timeline);
  record(StepClock, Saved.clock);
  // The display as the first frame's retrace finds it: a seek to the start draws nothing first.
  record(VgaMemory, Saved.screen);
  record(ColourTable, Saved.colours);
  size_t at = 0;
  for (const BufferSlot& slot : BufferTable) {
    if (slot.use != BufferUse::Changed) continue;
    if (at + slot.bytes > SavedBytes) CannotSeek("the buffers changed while playing outgrow the room kept for them");
    copy(*slot.target, Saved.buffers + at, size_t(slot.bytes));
    at += slot.bytes;
  }
}
}  // namespace

void SaveShowStart() {
  ForEachKept([](const void* live, void* kept, size_t bytes) { std::memcpy(kept, live, bytes); });
  Saved.kept = true;
}

void RestoreShowStart() {
  if (!Saved.kept) CannotSeek("a seek came before the show started");
  ForEachKept([](void* live, const void* kept, size_t bytes) { std::memcpy(live, kept, bytes); });
  MusicRestart();
}
