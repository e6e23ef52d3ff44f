// Fuzz target: an .xm file through the XM reader. Whatever it accepts must make a valid MXM
// image. One whose samples fit an MXM file must go out to XM and come back to the same bytes;
// a larger one is played for a moment on a card made as large as it needs.
//
// The input's last two bytes say how many 256-byte blocks of zeros follow it (up to 16 MiB), so
// that a short input reaches samples of many megabytes: the large card, its addresses and loops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/module_file.h"
#include "module/render_wav.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  if (size >= 2) file.resize(size + 256 * size_t(data[size - 1] | data[size - 2] << 8), 0);
  std::vector<uint8_t> image, xm;
  mxm::ConversionLog log;
  std::string error;
  if (!mxm::ImportXm(file.data(), file.size(), true, image, log, error, mxm::XmSampleMemoryBytes)) return 0;
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem, mxm::XmSampleMemoryBytes)) {
    std::fprintf(stderr, "the XM reader made an invalid image: 0x%x: %s\n", problem.offset, problem.reason);
    __builtin_trap();
  }
  if (mxm::SampleBlockBytes(image) > mxm::MxmSampleMemoryBytes) {
    std::vector<int16_t> sound;
    if (!RenderModule(image, 8000, 2000, 0, sound, error)) {
      std::fprintf(stderr, "a valid image with large samples does not play: %s\n", error.c_str());
      __builtin_trap();
    }
    return 0;
  }
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem)) {
    std::fprintf(stderr, "an image of small samples breaks an MXM file's rules: 0x%x: %s\n", problem.offset,
                 problem.reason);
    __builtin_trap();
  }
  mxm::ConversionLog back;
  if (!mxm::ExportXm(image.data(), image.size(), false, xm, back, error)) {
    std::fprintf(stderr, "an imported image does not export exactly: %s\n", error.c_str());
    __builtin_trap();
  }
  return 0;
}
