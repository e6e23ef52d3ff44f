// Fuzz target: one definition of a valid MXM image. The validator (what MusicLoad plays and
// `mxm check` passes) and ReadMxm (what `mxm info` and `mxm export` read) accept the same images;
// whatever is read writes back as a valid image that reads as the same tables, and writing those
// again gives the same bytes. The reader takes images with as much sample data as an XM module
// may bring; an MXM file's 1 MiB is one more rule on top, never a looser one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/mxm_model.h"
#include "music/mxm_validate.h"

static void Disagree(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ModuleProblem problem{};
  constexpr uint32_t Memory = mxm::XmSampleMemoryBytes;
  bool valid = ValidateModule(data, uint32_t(size), &problem, Memory);
  static ModuleProblem listed[4];
  int problems = ListModuleProblems(data, uint32_t(size), listed, 4, Memory);
  if (ValidateModule(data, uint32_t(size), nullptr) && !valid)
    Disagree("an MXM file's rules accept what the wider ones refuse", problem.reason);
  if (valid != (problems == 0))
    Disagree("ValidateModule and ListModuleProblems disagree", valid ? listed[0].reason : problem.reason);

  mxm::ModuleModel module;
  std::string error;
  bool read = mxm::ReadMxm(data, size, module, error);
  if (valid && !read) Disagree("a valid image is not read", error);
  if (!valid && read) Disagree("an invalid image is read", problem.reason);
  if (!read) return 0;

  std::vector<uint8_t> image;
  if (!mxm::WriteMxm(module, image, error, Memory)) Disagree("what is read is not written back", error);
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem, Memory))
    Disagree("the image written back is invalid", problem.reason);
  mxm::ModuleModel again;
  if (!mxm::ReadMxm(image.data(), image.size(), again, error))
    Disagree("the image written back is not read", error);
  if (!(again == module)) Disagree("the image written back reads as other tables", "");
  std::vector<uint8_t> twice;
  if (!mxm::WriteMxm(again, twice, error, Memory) || twice != image)
    Disagree("writing the tables again gives other bytes", error);
  return 0;
}
