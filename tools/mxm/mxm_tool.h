// The mxm tool's commands, one file each; main.cpp parses the command line.
#pragma once
#include <string>
#include <vector>

struct ToolOptions {
  std::vector<std::string> files;
  bool lossy = false;
  unsigned rate = 48000;
  double seconds = 0.0;  // 0: the song's own length
};

int RunInfo(const ToolOptions& options);
int RunCheck(const ToolOptions& options);
int RunImport(const ToolOptions& options);
int RunExport(const ToolOptions& options);
int RunRender(const ToolOptions& options);

// "mxm: ..." on stderr.
void Complain(const std::string& message);
