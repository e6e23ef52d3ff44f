// mxm render: the replayer into a WAV file.
#include "mxm_tool.h"

int RunRender(const ToolOptions&) {
  Complain("render needs the replayer, which this build does not have yet");
  return 1;
}
