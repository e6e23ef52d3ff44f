// 8-bit paletted PNG files, written through an output file: a temporary renamed when complete, or
// staged in the run's folder until the run's outputs are put in place together.
#include <cstdio>
#include <vector>

#include "platform/host.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/png_encoder.h"

namespace {

bool WritePng(const char* path, const uint8_t* pixels, int width, int height, const uint8_t* levels, char* reason,
              bool staged) {
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = ExpandColourLevel(levels[i]);
  static std::vector<uint8_t> encoded;  // grown once for the largest image, then kept
  size_t bound = PalettedPngBound(width, height);
  if (encoded.size() < bound) encoded.resize(bound);
  size_t size = EncodePalettedPng(pixels, width, height, rgb, encoded.data());
  static OutputFile file;  // a few kilobytes of names: kept off the stack
  bool ok = staged ? OpenStagedOutputFile(file, path, "the frame") && WriteOutputFile(file, encoded.data(), size) &&
                         CompleteOutputFile(file)
                   : OpenOutputFile(file, path, OutputStdout::Refused, "the frame") &&
                         WriteOutputFile(file, encoded.data(), size) && CommitOutputFile(file);
  if (!ok) {
    AbandonOutputFile(file);
    if (reason) std::snprintf(reason, OutputReasonBytes, "%s", file.reason);
  }
  return ok;
}

}  // namespace

bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels, char* reason) {
  return WritePng(path, pixels, width, height, levels, reason, false);
}

bool StagePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels, char* reason) {
  return WritePng(path, pixels, width, height, levels, reason, true);
}
