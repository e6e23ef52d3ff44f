// The one way out: music stopped, text mode, the sign-off line without a line break, exit.
#include "music/music.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

const char SignOffText[] = "Plonkworthy (c) 1996 by Grimwater";
static_assert(sizeof SignOffText == 34, "33 characters and the terminating NUL");

void Shutdown() {
  MusicStop();
  SetVideoMode(VideoModeText);
  PrintText(SignOffText);
  ExitProgram(0);
}
