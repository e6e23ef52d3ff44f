// mxm check: validates a module and lists each problem with its byte offset (an .xm file is
// checked as the MXM image it converts to, after its own reading problems).
#include <cstdio>

#include "module/module_file.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "mxm_tool.h"

int RunCheck(const ToolOptions& options) {
  const char* path = options.files[0].c_str();
  std::vector<uint8_t> data, image;
  std::string error;
  if (!mxm::ReadWholeFile(path, data, error)) return Complain(error), 1;
  if (mxm::IsXmData(data)) {
    mxm::ConversionLog log;
    if (!mxm::ImportXm(data.data(), data.size(), true, image, log, error)) {
      std::printf("%s: cannot be read as XM: %s\n", path, error.c_str());
      return 1;
    }
    for (const std::string& loss : log.losses) std::printf("%s: not carried over exactly: %s\n", path, loss.c_str());
  } else if (mxm::IsMxmData(data)) {
    image.swap(data);
  } else {
    std::printf("%s: 0x0: neither \"MXM\\0\" nor \"Extended Module: \" at the start\n", path);
    return 1;
  }
  constexpr int Capacity = 200;
  static ModuleProblem problems[Capacity];
  int found = ListModuleProblems(image.data(), uint32_t(image.size()), problems, Capacity);
  for (int i = 0; i < found && i < Capacity; i++)
    std::printf("%s: 0x%x: %s\n", path, problems[i].offset, problems[i].reason);
  if (found > Capacity) std::printf("%s: ... and %d more problems\n", path, found - Capacity);
  if (found == 0) std::printf("%s: valid MXM module (%zu bytes)\n", path, image.size());
  return found == 0 ? 0 : 1;
}
