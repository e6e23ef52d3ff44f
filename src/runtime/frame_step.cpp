// The end of every frame: the object, the clock, the retrace and blit, the Escape test, the
// per-step updates and the palette upload, in this order.
#include <cstring>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"

int32_t ClockMark = 0;
uint32_t FrameSteps = 0;
int32_t StepCount = 0;

void FrameStep() {
  DrawObject();

  int32_t units = MusicGetTimer() >> 4;  // 16-tick units, floor
  int32_t pending = int32_t(uint32_t(units) - uint32_t(ClockMark));
  if (pending < 0) pending = 0;
  FrameSteps = uint32_t(pending >> 10);
  StepCount = int32_t(uint32_t(StepCount) + FrameSteps);
  ClockMark = int32_t(uint32_t(ClockMark) + FrameSteps * uint32_t(TimeStepUnits));

  WaitRetrace();
  std::memcpy(VgaMemory, FrameBuffer, ScreenBytes);
  if (ReadScanCode() == ScanCodeEscapePressed) Shutdown();

  for (uint32_t step = 0; step < FrameSteps; step++) {
    RotateStep();
    ScrollV = uint8_t(ScrollV + ScrollSpeedV);
    ScrollU = uint8_t(ScrollU + ScrollSpeedU);
    MorphStep();
    StepFade();
  }
  UploadPalette(CurrentPalette);
}

void ResetRuntimeState() {
  ClockMark = 0;
  FrameSteps = 0;
  StepCount = 0;
}
