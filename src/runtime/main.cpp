// The program: the command line picks the host, the host opens what it writes, then the intro
// runs and ends through Shutdown.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/host.h"
#include "platform/out_of_memory.h"
#include "platform/output_file.h"
#include "runtime/runtime.h"

extern char** environ;

// One line, then the way out every failure takes: the outputs removed, status 2.
[[noreturn]] static void QuitOutOfMemory(const OutOfMemory* named) {
  char line[512];
  FormatOutOfMemory(named, line, sizeof line);
  std::fprintf(stderr, "plonkworthy: %s\n", line);
  ExitProgram(2);
}

static void RunProgram(int argc, char** argv) {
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
  show.checkFrameSpan = Host.options.framesOutDir != nullptr || Host.options.recordPath != nullptr;
  show.startAt = Host.options.startAt;
  show.stopAt = Host.options.stopAt;
  StartIntro(environ, show);
}

int main(int argc, char** argv) {
  KeepStandardStreams();  // before anything is opened
  try {
    RunProgram(argc, argv);
  } catch (const OutOfMemory& failure) {
    QuitOutOfMemory(&failure);
  } catch (const std::bad_alloc&) {
    QuitOutOfMemory(nullptr);
  }
}
