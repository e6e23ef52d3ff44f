// The mxm tool's output files: the target checked before any work, a regular file written under
// a temporary name unique to the run and renamed when complete, a device, a FIFO or "-"
// (standard output) written straight to.
#include <cstdio>

#include "mxm_tool.h"

bool OpenToolOutput(OutputFile& file, const char* path, const char* input) {
  if (input && SameRegularFile(path, input)) {
    Complain(std::string("the output ") + path + " is the input file " + input + "; it would be replaced");
    return false;
  }
  CatchOutputSignals();
  if (OpenOutputFile(file, path, OutputStdout::Allowed)) return true;
  Complain(file.reason);
  return false;
}

int CommitToolOutput(OutputFile& file) {
  if (CommitOutputFile(file)) return 0;
  Complain(file.reason);
  return OutputFailed;
}

int WriteToolOutput(OutputFile& file, const void* bytes, size_t size) {
  if (!WriteOutputFile(file, bytes, size)) {
    Complain(file.reason);
    AbandonOutputFile(file);
    return OutputFailed;
  }
  return CommitToolOutput(file);
}
