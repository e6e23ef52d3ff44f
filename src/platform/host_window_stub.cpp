// Builds without SDL2 have no window: asking for one ends as a machine without a display does.
#include "platform/host.h"

bool WindowOpen() { return false; }
void WindowWaitRetrace() {}
void WindowClose() {}
