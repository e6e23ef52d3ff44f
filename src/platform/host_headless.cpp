// The headless host: a virtual clock on which start-up and drawing take no time, and the
// display refreshes exactly `fps` times a second. Retrace k ends at floor(k * TimerHz / fps).
#include <cstdint>

#include "platform/audio_out.h"
#include "platform/headless_outputs.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

void HeadlessWaitRetrace() {
  // Present what video memory and the colour table hold now, at the end of the next retrace.
  int64_t k = MoveVirtualClockToNextRetrace();
  HostAudioCatchUp(Host.timerTicks);
  WriteHeadlessFrame(k);
  // The run's last frame (--stop-after-frames, a piece's end) ends the show as Escape would,
  // through Shutdown.
  int64_t stop = HeadlessStopFrame();
  if (stop > 0 && k >= stop) Host.scanCode = ScanCodeEscapePressed;
}
