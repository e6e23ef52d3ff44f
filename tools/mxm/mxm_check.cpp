// mxm check: validates a module and lists each problem with its byte offset (an .xm file is
// checked as the MXM image it converts to, after its own reading problems). The last line names
// the format read and the file's own size.
#include <cstdio>

#include "module/module_file.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "mxm_tool.h"

int RunCheck(const ToolOptions& options) {
  const char* path = options.files[0].c_str();
  std::vector<uint8_t> data, image;
  std::string error;
  if (!ReadToolInput(options, data, error)) return Complain(error), 1;
  uint32_t sampleMemory = mxm::MxmSampleMemoryBytes;
  bool cutShort = false;
  bool xm = mxm::IsXmData(data);
  size_t fileBytes = data.size();
  if (xm) {
    mxm::ConversionLog log;
    sampleMemory = mxm::XmSampleMemoryBytes;
    if (!mxm::ImportXm(data.data(), data.size(), true, image, log, error, sampleMemory)) {
      std::printf("%s: cannot be read as XM: %s\n", path, error.c_str());
      return 1;
    }
    if (!log.damage.empty()) {
      std::printf("%s: 0x%zx: cut short: %s\n", path, log.damageOffset, log.damage.c_str());
      cutShort = true;
    }
    for (const std::string& loss : log.losses) std::printf("%s: not carried over exactly: %s\n", path, loss.c_str());
    if (mxm::SampleBlockBytes(image) > mxm::MxmSampleMemoryBytes)
      std::printf("%s: note: %llu bytes of sample data, more than an MXM module holds: it plays, but "
                  "cannot be imported\n", path, static_cast<unsigned long long>(mxm::SampleBlockBytes(image)));
  } else if (mxm::IsMxmData(data)) {
    image.swap(data);
  } else {
    std::printf("%s: 0x0: neither \"MXM\\0\" nor \"Extended Module: \" at the start\n", path);
    return 1;
  }
  constexpr int Capacity = 200;
  static ModuleProblem problems[Capacity];
  int found = ListModuleProblems(image.data(), uint32_t(image.size()), problems, Capacity, sampleMemory);
  for (int i = 0; i < found && i < Capacity; i++)
    std::printf("%s: 0x%x: %s\n", path, problems[i].offset, problems[i].reason);
  if (found > Capacity) std::printf("%s: ... and %d more problems\n", path, found - Capacity);
  bool large = mxm::SampleBlockBytes(image) > mxm::MxmSampleMemoryBytes;
  if (found == 0 && !cutShort && !large && !xm) std::printf("%s: valid MXM module (%zu bytes)\n", path, fileBytes);
  if (found == 0 && !cutShort && !large && xm)
    std::printf("%s: valid XM module (%zu bytes; %zu bytes as MXM)\n", path, fileBytes, image.size());
  if (found == 0 && !cutShort && large)
    std::printf("%s: valid for playing (%zu bytes as converted), too large for an MXM module\n", path, image.size());
  return found == 0 && !cutShort ? 0 : 1;
}
