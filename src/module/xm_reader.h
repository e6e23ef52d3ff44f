// The XM reader and writer: FastTracker II extended modules (read in format versions 0x0102 to
// 0x0104, written in 0x0104) to MXM images and back, for the tools, the tests and --module.
// Whatever one format cannot hold of the other is named in a ConversionLog.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module/mxm_model.h"

namespace mxm {

// Reads an .xm file into a module. What MXM cannot hold exactly goes to log.losses (the module
// then holds the nearest it can); a file that ends early is read up to its end, the rest empty
// or silent, with log.damage saying where; a broken file, or one MXM cannot carry at all,
// returns false.
// `release`, when given, is told of each stretch of sample data once it is decoded (a mapped file
// gives its pages back). Sample data past XmSampleMemoryBytes is refused from the headers' sizes,
// before it is decoded.
using ReleaseInput = void (*)(const uint8_t* at, size_t bytes);
bool ReadXm(const uint8_t* data, size_t size, ModuleModel& module, ConversionLog& log,
            std::string& error, ReleaseInput release = nullptr);

// .xm file to MXM image; with losses and !lossy, refuses naming the first of them. The image
// brings at most sampleMemory bytes of sample data: an MXM file's 1 MiB unless it is only to be
// played (up to XmSampleMemoryBytes).
bool ImportXm(const uint8_t* data, size_t size, bool lossy, std::vector<uint8_t>& image,
              ConversionLog& log, std::string& error,
              uint32_t sampleMemory = MxmSampleMemoryBytes);

// Writes a module as an .xm file. What XM cannot hold goes to log.losses (and is left out or
// brought to the nearest value XM has); returns false only for what cannot be written at all.
bool WriteXm(const ModuleModel& module, std::vector<uint8_t>& xm, ConversionLog& log,
             std::string& error);

// MXM image to .xm file. Without `lossy` it refuses any loss, and also an image that would
// not import back to the same bytes (one not laid out as WriteMxm lays images out).
bool ExportXm(const uint8_t* image, size_t size, bool lossy, std::vector<uint8_t>& xm,
              ConversionLog& log, std::string& error);

}  // namespace mxm
