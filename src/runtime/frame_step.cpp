// The end of every frame: the object, the clock, the retrace and blit, the Escape test, the
// per-step updates and the palette upload, in this order.
#include <cstring>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"

StepClockState StepClock;

namespace {
constexpr int ClockUnitShift = 4;   // a clock unit is 16 timer ticks
constexpr int TimeStepShift = 10;   // a time step is 1,024 clock units
static_assert(TimeStepUnits == 1 << TimeStepShift);
}  // namespace

void CountTimeSteps(int32_t timerTicks) {
  int32_t units = timerTicks >> ClockUnitShift;  // rounded down, also below 0
  // The part below a whole step stays pending for a later frame; a reading below the mark
  // (the timer is negative just after the music starts) counts nothing.
  int32_t pending = int32_t(uint32_t(units) - uint32_t(StepClock.mark));
  if (pending < 0) pending = 0;
  StepClock.frameSteps = uint32_t(pending >> TimeStepShift);
  StepClock.stepCount = int32_t(uint32_t(StepClock.stepCount) + StepClock.frameSteps);
  StepClock.mark = int32_t(uint32_t(StepClock.mark) + StepClock.frameSteps * uint32_t(TimeStepUnits));
}

void FrameStep() {
  if (!Seek.skipDrawing) DrawObject();  // a seek's unseen frame needs no picture

  CountTimeSteps(MusicGetTimer());

  WaitRetrace();
  if (!Seek.skipDrawing) std::memcpy(VgaMemory, FrameBuffer, ScreenBytes);
  if (ReadScanCode() == ScanCodeEscapePressed) Shutdown();

  for (uint32_t step = 0; step < StepClock.frameSteps; step++) {
    RotateStep();
    Effects.scrollV = uint8_t(Effects.scrollV + Effects.scrollSpeedV);
    Effects.scrollU = uint8_t(Effects.scrollU + Effects.scrollSpeedU);
    MorphStep();
    StepFade();
  }
  UploadPalette(CurrentPalette);
}

void ResetRuntimeState() {
  StepClock = StepClockState{};
  ResetTimelineState();
}
