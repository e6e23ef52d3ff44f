// The mxm tool's input: a module file, or the show's own tune for --builtin.
#include <cstdio>
#include <utility>

#include "data/music_module.h"
#include "module/module_file.h"
#include "mxm_tool.h"

namespace {

// "builtin" as a file name is what a user tries first for the show's own tune.
void NameBuiltinOption(const ToolOptions& options, std::string& error) {
  const std::string& path = options.files[0];
  if (!path.rfind("builtin", 0) || path == "built-in") error += " (--builtin names the show's own tune)";
}

}  // namespace

bool ReadToolInput(const ToolOptions& options, std::vector<uint8_t>& data, std::string& error) {
  if (options.builtin) {
    data.assign(MusicModule, MusicModule + MusicModuleBytes);
    return true;
  }
  const char* path = options.files[0].c_str();
  if (mxm::ReadWholeFile(path, data, error)) return true;
  NameBuiltinOption(options, error);
  return false;
}

bool LoadToolInput(const ToolOptions& options, std::vector<uint8_t>& image, mxm::ConversionLog& log,
                   std::string& error, ToolInputKind* kind) {
  const char* path = options.files[0].c_str();
  if (options.builtin) {
    std::vector<uint8_t> data;
    if (!ReadToolInput(options, data, error)) return false;
    if (kind) *kind = {mxm::IsXmData(data), uint64_t(data.size())};
    return mxm::LoadModuleData(path, std::move(data), image, log, error);
  }
  // A file is loaded where it lies (LoadModuleFile maps it): its kind and size from its start.
  if (kind) {
    *kind = {};
    if (FILE* file = std::fopen(path, "rb")) {
      std::vector<uint8_t> start(17);
      start.resize(std::fread(start.data(), 1, start.size(), file));
      kind->xm = mxm::IsXmData(start);
      if (std::fseek(file, 0, SEEK_END) == 0) kind->bytes = uint64_t(std::ftell(file));
      std::fclose(file);
    }
  }
  if (mxm::LoadModuleFile(path, image, log, error)) return true;
  NameBuiltinOption(options, error);
  return false;
}
