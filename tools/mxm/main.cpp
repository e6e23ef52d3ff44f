// mxm: inspect, check, convert and render MXM and XM modules.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mxm_tool.h"

static const char UsageText[] =
    "Usage: mxm COMMAND ...\n"
    "Tools for MXM modules, the intro's music format, and for XM modules.\n"
    "\n"
    "  mxm info FILE                 header, orders, patterns, instruments, samples, effects\n"
    "                                and duration of an .mxm or .xm file\n"
    "  mxm check FILE                validate an .mxm file (an .xm one after conversion): each\n"
    "                                problem with its byte offset; exit 0 if valid, 1 if not\n"
    "  mxm import IN.xm OUT.mxm      convert XM to MXM\n"
    "  mxm export IN.mxm OUT.xm      convert MXM to XM\n"
    "  mxm render FILE OUT.wav [--rate N] [--seconds S]\n"
    "                                play a module into a 16-bit stereo WAV (default 48000 Hz,\n"
    "                                the song's length)\n"
    "\n"
    "import and export refuse whatever the other format cannot hold exactly and name it;\n"
    "with --lossy they convert anyway, with a warning for each such item. Output files are\n"
    "checked first, written under a temporary name and renamed when complete; a device or FIFO\n"
    "is written straight to and - is standard output. Exit status: 1 for a module that is\n"
    "invalid or cannot be converted, 2 for a bad command line or an output that cannot be\n"
    "written.\n";

void Complain(const std::string& message) { std::fprintf(stderr, "mxm: %s\n", message.c_str()); }

static int Usage(const char* problem) {
  if (problem) Complain(problem);
  std::fputs("Try 'mxm --help'.\n", stderr);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage("a command is needed");
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  ToolOptions options;
  const char* command = argv[1];
  for (int i = 2; i < argc; i++) {
    const char* arg = argv[i];
    if (!std::strcmp(arg, "--lossy")) {
      options.lossy = true;
    } else if (!std::strcmp(arg, "--rate") || !std::strcmp(arg, "--seconds")) {
      if (i + 1 >= argc) return Usage("missing value after --rate or --seconds");
      const char* text = argv[++i];
      char* end = nullptr;
      double value = std::strtod(text, &end);
      if (end == text || *end) return Usage("--rate and --seconds take a number");
      if (!std::strcmp(arg, "--rate")) {
        if (!(value >= 8000 && value <= 192000) || value != double(unsigned(value)))
          return Usage("--rate takes a whole number from 8000 to 192000");
        options.rate = unsigned(value);
      } else {
        if (!(value > 0 && value <= 3600)) return Usage("--seconds takes a number above 0 and up to 3600");
        options.seconds = value;
      }
    } else if (arg[0] == '-' && arg[1]) {
      return Usage((std::string("unknown option ") + arg).c_str());
    } else {
      options.files.push_back(arg);
    }
  }
  struct Command {
    const char* name;
    size_t files;
    int (*run)(const ToolOptions&);
  };
  static const Command commands[] = {{"info", 1, RunInfo},     {"check", 1, RunCheck},
                                     {"import", 2, RunImport}, {"export", 2, RunExport},
                                     {"render", 2, RunRender}};
  for (const Command& c : commands)
    if (!std::strcmp(command, c.name)) {
      if (options.files.size() != c.files)
        return Usage((std::string(c.name) + " takes " + (c.files == 1 ? "one file" : "two files")).c_str());
      return c.run(options);
    }
  return Usage((std::string("unknown command ") + command).c_str());
}
