// module_builder: builds the intro's built-in music module from its score and writes it as an
// MXM file and/or as the C++ source of the program's `MusicModule`; --check compares a C++
// source with what the score builds.
#include <cstdio>
#include <cstring>
#include <string>

#include "module/module_file.h"
#include "module/mxm_model.h"
#include "score.h"

static std::string ModuleSource(const std::vector<uint8_t>& image) {
  std::string text =
      "// The built-in music module, an MXM image written by tools/module_builder from\n"
      "// tools/module_builder/plonkworthy.score. Do not edit: change the score and rebuild.\n"
      "#include \"data/music_module.h\"\n"
      "\n"
      "// Not const: MusicLoad undoes the samples' delta coding in place.\n"
      "uint8_t MusicModule[] = {\n";
  char item[8];
  for (size_t i = 0; i < image.size(); i++) {
    if (i % 16 == 0) text += "   ";
    std::snprintf(item, sizeof item, " 0x%02x,", image[i]);
    text += item;
    if (i % 16 == 15 || i + 1 == image.size()) text += "\n";
  }
  text += "};\nconst uint32_t MusicModuleBytes = sizeof MusicModule;\n";
  return text;
}

static bool ReadText(const char* path, std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!mxm::ReadWholeFile(path, bytes, error)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

int main(int argc, char** argv) {
  const char *scorePath = nullptr, *mxmPath = nullptr, *cppPath = nullptr, *checkPath = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (i + 1 < argc && !std::strcmp(arg, "--score")) scorePath = argv[++i];
    else if (i + 1 < argc && !std::strcmp(arg, "--mxm")) mxmPath = argv[++i];
    else if (i + 1 < argc && !std::strcmp(arg, "--cpp")) cppPath = argv[++i];
    else if (i + 1 < argc && !std::strcmp(arg, "--check")) checkPath = argv[++i];
    else {
      std::fputs("usage: module_builder --score FILE.score [--mxm OUT.mxm] [--cpp OUT.cpp] [--check FILE.cpp]\n",
                 stderr);
      return 2;
    }
  }
  if (!scorePath) {
    std::fputs("module_builder: --score FILE is needed\n", stderr);
    return 2;
  }
  std::string score, error;
  if (!ReadText(scorePath, score)) {
    std::fprintf(stderr, "module_builder: cannot read %s\n", scorePath);
    return 1;
  }
  mxm::ModuleModel module;
  std::vector<uint8_t> image;
  if (!ReadScore(score, module, error) || !mxm::WriteMxm(module, image, error)) {
    std::fprintf(stderr, "module_builder: %s: %s\n", scorePath, error.c_str());
    return 1;
  }
  std::string source = ModuleSource(image);
  if ((mxmPath && !mxm::WriteFileAtomically(mxmPath, image.data(), image.size(), error)) ||
      (cppPath && !mxm::WriteFileAtomically(cppPath, source.data(), source.size(), error))) {
    std::fprintf(stderr, "module_builder: %s\n", error.c_str());
    return 1;
  }
  if (checkPath) {
    std::string committed;
    if (!ReadText(checkPath, committed)) {
      std::fprintf(stderr, "module_builder: cannot read %s\n", checkPath);
      return 1;
    }
    if (committed != source) {
      size_t at = 0;
      while (at < committed.size() && at < source.size() && committed[at] == source[at]) at++;
      size_t line = 1;
      for (size_t i = 0; i < at && i < source.size(); i++) line += source[i] == '\n';
      std::fprintf(stderr, "module_builder: %s differs from what the score builds, from line %zu\n",
                   checkPath, line);
      return 1;
    }
    std::printf("%s matches the score (%zu bytes of module)\n", checkPath, image.size());
  }
  return 0;
}
