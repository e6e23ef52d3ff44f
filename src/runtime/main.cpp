// The program: the command line picks the host, then the intro runs and ends through Shutdown.
#include "platform/command_line.h"
#include "runtime/runtime.h"

extern char** environ;

int main(int argc, char** argv) {
  ParseCommandLine(argc, argv);
  StartIntro(environ);
}
