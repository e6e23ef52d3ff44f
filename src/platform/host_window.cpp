// The window host (SDL2): a placeholder until the window arrives with the scenes.
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"

bool WindowOpen() {
  std::fputs("plonkworthy: the window host is not available yet; use --headless\n", stderr);
  std::exit(1);
}
void WindowWaitRetrace() {}
void WindowClose() {}
int64_t WindowTimerTicks() { return 0; }
void WindowMarkMusicStart() {}
