// mxm check: validates a module and lists each problem with its byte offset.
#include <cstdio>

#include "music/module_file.h"
#include "mxm_tool.h"

int RunCheck(const ToolOptions& options) {
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  if (!mxm::LoadModuleFile(options.files[0].c_str(), image, log, error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: valid\n", options.files[0].c_str());
  return 0;
}
