// Builds for the desktop have no web page: the web host's services are never chosen there.
#include "platform/host.h"

void WebWaitRetrace() {}
void WebMarkMusicStart() {}
int32_t WebSoundRate = 0;
