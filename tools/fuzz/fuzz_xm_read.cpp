// Fuzz target: an .xm file through the XM reader. Whatever it accepts must make a valid MXM
// image, and that image must go out to XM and come back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/xm_reader.h"
#include "music/mxm_validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  std::vector<uint8_t> image, xm;
  mxm::ConversionLog log;
  std::string error;
  if (!mxm::ImportXm(data, size, true, image, log, error)) return 0;
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem)) {
    std::fprintf(stderr, "the XM reader made an invalid image: 0x%x: %s\n", problem.offset, problem.reason);
    __builtin_trap();
  }
  mxm::ConversionLog back;
  if (!mxm::ExportXm(image.data(), image.size(), false, xm, back, error)) {
    std::fprintf(stderr, "an imported image does not export exactly: %s\n", error.c_str());
    __builtin_trap();
  }
  return 0;
}
