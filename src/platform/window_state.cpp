// The window host's state. Builds without SDL2 have it too, so that the layout arithmetic and
// the signal flag link everywhere.
#include "platform/window_state.h"

#include "platform/host.h"

WindowHostState WindowHost;
volatile std::sig_atomic_t WindowSignalled = 0;
IconPainter WindowIconPainter = nullptr;
