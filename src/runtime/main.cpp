// The program: the command line picks the host, then the intro runs and ends through Shutdown.
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/host.h"
#include "runtime/runtime.h"

extern char** environ;

int main(int argc, char** argv) {
  ParseCommandLine(argc, argv);
  WindowIconPainter = PaintWindowIcon;
  // The emulated card sits at the usual address unless the environment places it elsewhere.
  setenv("ULTRASND", "240,3,3,5,5", 0);
  StartIntro(environ);
}
