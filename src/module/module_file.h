// Module files for the tools and --module: reading a whole file, telling MXM from XM by its
// first bytes, and writing outputs under a temporary name renamed on success.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module/mxm_model.h"

// The image of the --module file: written once at start-up by StartIntro, read by the player
// through MusicLoad (which decodes its samples in place).
extern std::vector<uint8_t> ModuleFileImage;

namespace mxm {

constexpr size_t LargestModuleFile = 64u << 20;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, std::string& error);
bool IsMxmData(const std::vector<uint8_t>& data);
bool IsXmData(const std::vector<uint8_t>& data);
// An .mxm file as it is, or an .xm file converted (accepting losses, listed in log), checked by
// ValidateModule. The error is one line naming the file.
bool LoadModuleFile(const char* path, std::vector<uint8_t>& image, ConversionLog& log,
                    std::string& error);
// Writes to PATH.tmp-PID and renames it to PATH, so a failure never leaves a partial file.
bool WriteFileAtomically(const char* path, const void* data, size_t size, std::string& error);

}  // namespace mxm
