// The program: the command line picks the host, the host opens what it writes, then the intro
// runs and ends through Shutdown.
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/host.h"
#include "runtime/runtime.h"

extern char** environ;

int main(int argc, char** argv) {
  ParseCommandLine(argc, argv);
  WindowIconPainter = PaintWindowIcon;
  HostStart();
  // The emulated card sits at the usual address unless the environment places it elsewhere.
  setenv("ULTRASND", "240,3,3,5,5", 0);
  ShowOptions show;
  show.modulePath = Host.options.modulePath;
  show.tablesOutDir = Host.options.tablesOutDir;
  show.hasViewer = Host.options.kind == HostKind::Window;
  show.stopAfterFrames = Host.options.stopAfterFrames;
  show.measureShowLength = Host.options.recordPath != nullptr;
  show.startAt = Host.options.startAt;
  show.stopAt = Host.options.stopAt;
  StartIntro(environ, show);
}
