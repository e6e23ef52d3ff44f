// ReadWholeFile, LoadModuleFile and WriteFileAtomically for module files.
#include "module/module_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "module/xm_reader.h"
#include "music/mxm_validate.h"

std::vector<uint8_t> ModuleFileImage;

namespace mxm {

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, std::string& error) {
  data.clear();
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (data.size() + got > LargestModuleFile) {
      std::fclose(file);
      error = std::string(path) + " is larger than 64 MiB";
      return false;
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) error = std::string("cannot read ") + path;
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
  if (!ReadWholeFile(path, data, error)) return false;
  if (IsMxmData(data)) {
    image.swap(data);
  } else if (IsXmData(data)) {
    if (!ImportXm(data.data(), data.size(), true, image, log, error)) {
      error = std::string(path) + ": cannot read this XM module: " + error;
      return false;
    }
  } else {
    error = std::string(path) + ": neither an MXM nor an XM module";
    return false;
  }
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem)) {
    char where[32];
    std::snprintf(where, sizeof where, "at byte 0x%x: ", problem.offset);
    error = std::string(path) + ": not a valid MXM module: " + where + problem.reason;
    return false;
  }
  return true;
}

bool WriteFileAtomically(const char* path, const void* data, size_t size, std::string& error) {
  std::string temporary = std::string(path) + ".tmp-" + std::to_string(getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data, 1, size, file) == size;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path) != 0) ok = false;
  if (!ok) {
    error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace mxm
