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

// Room for an XM file with the most sample data a module may bring, and its patterns.
constexpr size_t LargestModuleFile = 320u << 20;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, std::string& error);
bool IsMxmData(const std::vector<uint8_t>& data);
bool IsXmData(const std::vector<uint8_t>& data);
// An .mxm file as it is, or an .xm file converted (accepting losses, listed in log, and a file
// cut short, said in log.damage), checked by ValidateModule. The image of an XM module may bring
// more sample data than the card's 1 MiB (see SampleBlockBytes). The error is one line naming
// the file.
bool LoadModuleFile(const char* path, std::vector<uint8_t>& image, ConversionLog& log,
                    std::string& error);
// The same for the bytes of a module already read; NAME stands for it in the error.
bool LoadModuleData(const char* name, std::vector<uint8_t> data, std::vector<uint8_t>& image,
                    ConversionLog& log, std::string& error);
// Bytes of the image's sample data block: what the card's memory must hold to play it.
uint64_t SampleBlockBytes(const std::vector<uint8_t>& image);
// Writes a whole output file through OutputFile: under a temporary name renamed onto PATH when
// complete (straight to a device or FIFO), so a failure never leaves a partial file.
bool WriteFileAtomically(const char* path, const void* data, size_t size, std::string& error);

}  // namespace mxm
