// Builds without SDL2 have no window: asking for one ends as a machine without a display does.
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"

bool WindowOpen() { return false; }
void WindowWaitRetrace() {}
void WindowClose() {}
int64_t WindowTimerTicks() { return 0; }
void WindowMarkMusicStart() {}
