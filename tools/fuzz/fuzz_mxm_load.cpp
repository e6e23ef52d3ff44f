// Fuzz target: an MXM image through MusicLoad (the validator, the in-place decoding, the
// fallback for refused images), then a second of playback of a valid one, and the tools'
// reading of it (every problem listed, the tables, the XM export).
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
  static ModuleProblem problems[16];
  ListModuleProblems(image.data(), uint32_t(image.size()), problems, 16);
  bool valid = ValidateModule(image.data(), uint32_t(image.size()), nullptr);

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
