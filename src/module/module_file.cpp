// ReadWholeFile, LoadModuleFile and WriteFileAtomically for module files.
#include "module/module_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "platform/output_file.h"

std::vector<uint8_t> ModuleFileImage;

namespace mxm {

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, std::string& error) {
  data.clear();
  FILE* file = std::fopen(path, "rb");
  // A folder opens, and only its reading fails: said as the opening's fault, with the reason.
  struct stat info;
  if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    file = nullptr;
    errno = EISDIR;
  }
  if (!file) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (data.size() + got > LargestModuleFile) {
      std::fclose(file);
      error = std::string(path) + " is larger than 320 MiB";
      return false;
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  int reason = errno;
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) error = std::string("cannot read ") + path + ": " + std::strerror(reason);
  return !failed;
}

bool IsMxmData(const std::vector<uint8_t>& data) {
  return data.size() >= 4 && std::memcmp(data.data(), "MXM", 4) == 0;
}

bool IsXmData(const std::vector<uint8_t>& data) {
  static const char Id[] = "extended module: ";
  if (data.size() < 17) return false;
  for (int i = 0; i < 17; i++)
    if ((data[i] | 0x20) != (Id[i] | 0x20)) return false;
  return true;
}

bool LoadModuleFile(const char* path, std::vector<uint8_t>& image, ConversionLog& log,
                    std::string& error) {
  std::vector<uint8_t> data;
  return ReadWholeFile(path, data, error) && LoadModuleData(path, std::move(data), image, log, error);
}

bool LoadModuleData(const char* path, std::vector<uint8_t> data, std::vector<uint8_t>& image,
                    ConversionLog& log, std::string& error) {
  bool xm = IsXmData(data);
  if (IsMxmData(data)) {
    image.swap(data);
  } else if (xm) {
    if (!ImportXm(data.data(), data.size(), true, image, log, error, XmSampleMemoryBytes)) {
      error = std::string(path) + ": cannot read this XM module: " + error;
      return false;
    }
  } else {
    error = std::string(path) + ": neither an MXM nor an XM module";
    return false;
  }
  ModuleProblem problem;
  uint32_t sampleMemory = xm ? XmSampleMemoryBytes : MxmSampleMemoryBytes;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem, sampleMemory)) {
    char where[32];
    std::snprintf(where, sizeof where, "at byte 0x%x: ", problem.offset);
    error = std::string(path) + ": not a valid MXM module: " + where + problem.reason;
    return false;
  }
  return true;
}

uint64_t SampleBlockBytes(const std::vector<uint8_t>& image) {
  if (image.size() < HeaderBytes) return 0;
  return uint64_t(Read32(&image[SampleBytes8])) + 2 * uint64_t(Read32(&image[SampleValues16]));
}

bool WriteFileAtomically(const char* path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  CatchOutputSignals();  // a signal while writing takes the temporary with it
  if (OpenOutputFile(file, path, OutputStdout::Refused) && WriteOutputFile(file, data, size) &&
      CommitOutputFile(file))
    return true;
  error = file.reason;
  AbandonOutputFile(file);
  return false;
}

}  // namespace mxm
