// ReadWholeFile, LoadModuleFile and WriteFileAtomically for module files.
#include "module/module_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "module/page_release.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "platform/out_of_memory.h"
#include "platform/output_file.h"

std::vector<uint8_t> ModuleFileImage;

namespace mxm {

namespace {

std::string TooLarge(const char* path) {
  return std::string(path) + " is larger than " + std::to_string(LargestModuleFile >> 20) + " MiB";
}

}  // namespace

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
  // A regular file is read into one block of its size (a growing one would hold up to twice
  // that while it is copied); a pipe grows as it comes.
  uint64_t expected = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
  if (expected > LargestModuleFile) {
    std::fclose(file);
    error = TooLarge(path);
    return false;
  }
  try {
    data.reserve(size_t(expected));
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      if (data.size() + got > LargestModuleFile) {
        std::fclose(file);
        error = TooLarge(path);
        return false;
      }
      data.insert(data.end(), buffer, buffer + got);
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    std::vector<uint8_t>().swap(data);
    ThrowOutOfMemory((std::string("reading ") + path).c_str(), size_t(expected));
  }
  int reason = errno;
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) error = std::string("cannot read ") + path + ": " + std::strerror(reason);
  return !failed;
}

namespace {

bool IsMxm(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "MXM", 4) == 0; }

bool IsXm(const uint8_t* data, size_t size) {
  static const char Id[] = "extended module: ";
  if (size < 17) return false;
  for (int i = 0; i < 17; i++)
    if ((data[i] | 0x20) != (Id[i] | 0x20)) return false;
  return true;
}

// A module file's bytes: a regular file is mapped, so that its pages are read only as the reader
// reaches them and given back once it is past them (a header that refuses the file reads little
// more than itself); anything else is read whole.
struct FileBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  void* mapped = nullptr;
  std::vector<uint8_t> read;
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Close(); }
  void Close() {
    if (mapped) munmap(mapped, size);
    mapped = nullptr;
    std::vector<uint8_t>().swap(read);
    data = nullptr;
    size = 0;
  }
};

bool OpenFileBytes(const char* path, FileBytes& bytes, std::string& error) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (uint64_t(info.st_size) > LargestModuleFile) {
      close(fd);
      error = TooLarge(path);
      return false;
    }
    void* mapped = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      close(fd);
      madvise(mapped, size_t(info.st_size), MADV_SEQUENTIAL);
      bytes.mapped = mapped;
      bytes.data = static_cast<const uint8_t*>(mapped);
      bytes.size = size_t(info.st_size);
      return true;
    }
  }
  if (fd >= 0) close(fd);
  if (!ReadWholeFile(path, bytes.read, error)) return false;
  bytes.data = bytes.read.data();
  bytes.size = bytes.read.size();
  return true;
}

}  // namespace

bool IsMxmData(const std::vector<uint8_t>& data) { return IsMxm(data.data(), data.size()); }

bool IsXmData(const std::vector<uint8_t>& data) { return IsXm(data.data(), data.size()); }

namespace {

// The image from a module's bytes, which go as soon as they are read (an XM module's before its
// image is laid out).
bool LoadModuleBytes(const char* path, FileBytes& data, std::vector<uint8_t>& image, ConversionLog& log,
                     std::string& error) {
  bool xm = IsXm(data.data, data.size);
  if (IsMxm(data.data, data.size)) {
    try {
      if (data.mapped) {
        image.assign(data.data, data.data + data.size);
      } else {
        image.swap(data.read);
      }
    } catch (const std::bad_alloc&) {
      ThrowOutOfMemory((std::string("reading ") + path).c_str(), data.size);
    }
    data.Close();
  } else if (xm) {
    // The file's bytes go as they are read into the module's tables, and each sample's values
    // as they are laid out in the image.
    ModuleModel module;
    bool read = false;
    try {
      read = ReadXm(data.data, data.size, module, log, error, data.mapped ? GiveBackPages : nullptr);
      data.Close();
      read = read && WriteMxmReleasing(module, image, error, XmSampleMemoryBytes);
    } catch (const std::bad_alloc&) {
      data.Close();
      module = ModuleModel();
      ThrowOutOfMemory((std::string("converting ") + path).c_str());
    }
    if (!read) {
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

}  // namespace

bool LoadModuleFile(const char* path, std::vector<uint8_t>& image, ConversionLog& log,
                    std::string& error) {
  FileBytes data;
  return OpenFileBytes(path, data, error) && LoadModuleBytes(path, data, image, log, error);
}

bool LoadModuleData(const char* path, std::vector<uint8_t> data, std::vector<uint8_t>& image,
                    ConversionLog& log, std::string& error) {
  FileBytes bytes;
  bytes.read.swap(data);
  bytes.data = bytes.read.data();
  bytes.size = bytes.read.size();
  return LoadModuleBytes(path, bytes, image, log, error);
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
