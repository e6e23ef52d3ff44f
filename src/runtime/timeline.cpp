// Placeholder timeline until the scenes arrive: black frames until the last cue.
#include <cstring>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

void RunTimeline() {
  StartFade(BluePalette, GreenPalette);
  UploadPalette(CurrentPalette);
  do {
    std::memset(FrameBuffer, 0, ScreenBytes);
    FrameStep();
  } while (int16_t(MusicGetPosition()) < int16_t(0x2320));
  Shutdown();
}
