// The mxm tool's input: a module file, or the show's own tune for --builtin.
#include "data/music_module.h"
#include "module/module_file.h"
#include "mxm_tool.h"

bool ReadToolInput(const ToolOptions& options, std::vector<uint8_t>& data, std::string& error) {
  if (options.builtin) {
    data.assign(MusicModule, MusicModule + MusicModuleBytes);
    return true;
  }
  const char* path = options.files[0].c_str();
  if (mxm::ReadWholeFile(path, data, error)) return true;
  // "builtin" as a file name is what a user tries first for the show's own tune.
  if (!std::string(path).rfind("builtin", 0) || options.files[0] == "built-in")
    error += " (--builtin names the show's own tune)";
  return false;
}
