// Fuzz target: an MXM image through MusicLoad (the validator, the in-place decoding, the
// fallback for refused images), then a second of playback of a valid one, and the tools'
// reading of it (every problem listed, the tables, the XM export).
//
// A sample data block the header declares past the input's end is filled out with zeros (up to
// 16 MiB), so that a short input reaches a block of many megabytes, played on a card made as
// large as the image needs, as an XM module's is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/mxm_model.h"
#include "module/private_player.h"
#include "module/render_wav.h"
#include "module/xm_reader.h"
#include "music/card.h"
#include "music/music.h"
#include "music/mxm_validate.h"
#include "music/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  if (size >= mxm::HeaderBytes) {
    uint64_t declared = uint64_t(mxm::Read32(data + mxm::SampleDataOffset)) + mxm::Read32(data + mxm::SampleBytes8) +
                        2 * uint64_t(mxm::Read32(data + mxm::SampleValues16));
    if (declared > size && declared <= size + (16u << 20)) image.resize(size_t(declared), 0);
  }
  static ModuleProblem problems[16];
  ListModuleProblems(image.data(), uint32_t(image.size()), problems, 16, mxm::XmSampleMemoryBytes);
  bool valid = ValidateModule(image.data(), uint32_t(image.size()), nullptr, mxm::XmSampleMemoryBytes);
  if (valid && !CardReserveMemory(mxm::Read32(&image[mxm::SampleBytes8]) +
                                  2 * uint64_t(mxm::Read32(&image[mxm::SampleValues16]))))
    __builtin_trap();  // at most 256 MiB, which a fuzzing run can have

  {
    std::vector<uint8_t> copy = image;
    std::unique_ptr<uint64_t[]> area(new uint64_t[MusicWorkAreaBytes / 8]);
    PlayerScope scope;  // after the work area, so it puts the player back before the area goes
    int loaded = MusicLoad(reinterpret_cast<uint8_t*>(area.get()), 65536, copy.data(),
                           uint32_t(copy.size()), 0x240);
    if (loaded != (valid ? 1 : 0)) __builtin_trap();
    for (int i = 0; i < 200; i++) PlayerTick();  // the stand-in or the module, without sound
  }

  mxm::ModuleModel module;
  std::string error;
  if (mxm::ReadMxm(image.data(), image.size(), module, error)) {
    std::vector<uint8_t> xm;
    mxm::ConversionLog log;
    mxm::ExportXm(image.data(), image.size(), true, xm, log, error);
  }
  if (valid) {
    std::vector<int16_t> sound;
    RenderModule(image, 8000, 8000, 0, sound, error);  // one second
  }
  return 0;
}
