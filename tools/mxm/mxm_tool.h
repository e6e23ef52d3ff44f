// The mxm tool's commands, one file each; main.cpp parses the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "module/mxm_model.h"
#include "platform/output_file.h"

struct ToolOptions {
  std::vector<std::string> files;  // with --builtin, the first is BuiltinTuneName
  bool builtin = false;            // the first file is the show's own tune
  bool lossy = false;
  unsigned rate = 48000;
  double seconds = 0.0;  // 0: the song's own length
};

// How messages name the show's own tune, the input of --builtin.
constexpr const char* BuiltinTuneName = "the built-in tune";

// The bytes of the command's input, the first file or the built-in tune: false after the error
// was put in ERROR.
bool ReadToolInput(const ToolOptions& options, std::vector<uint8_t>& data, std::string& error);
// The input as an image to play (LoadModuleFile, or LoadModuleData for --builtin); `kind`, when
// given, says whether it is an XM file and how large.
struct ToolInputKind {
  bool xm = false;
  uint64_t bytes = 0;
};
bool LoadToolInput(const ToolOptions& options, std::vector<uint8_t>& image, mxm::ConversionLog& log,
                   std::string& error, ToolInputKind* kind = nullptr);

int RunInfo(const ToolOptions& options);
int RunCheck(const ToolOptions& options);
int RunImport(const ToolOptions& options);
int RunExport(const ToolOptions& options);
int RunRender(const ToolOptions& options);

// "mxm: ..." on stderr.
void Complain(const std::string& message);

// The exit status when an output cannot be written (the work itself failing gives 1).
constexpr int OutputFailed = 2;
// OpenOutputFile for a command's output ("-" is standard output), with the signal handlers that
// remove its temporary; false after complaining. An output that is the command's input file
// (another name for it included) is refused before anything is opened.
bool OpenToolOutput(OutputFile& file, const char* path, const char* input);
// Commits the output: 0, or OutputFailed after complaining.
int CommitToolOutput(OutputFile& file);
// Writes the whole output and commits it: 0, or OutputFailed after complaining (the target is
// then left as it was).
int WriteToolOutput(OutputFile& file, const void* bytes, size_t size);
