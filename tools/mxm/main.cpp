// mxm: inspect, check, convert and render MXM and XM modules.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mxm_tool.h"
#include "platform/option_names.h"
#include "platform/out_of_memory.h"
#include "plonk_version.h"

static const char UsageText[] =
    "Usage: mxm COMMAND ...\n"
    "Tools for MXM modules, the intro's music format, and for XM modules.\n"
    "\n"
    "  mxm info FILE                 header, orders, patterns, instruments, samples, effects\n"
    "                                and duration of an .mxm or .xm file\n"
    "  mxm check FILE                validate an .mxm or .xm file: each problem with its byte\n"
    "                                offset; exit 0 if valid, 1 if not\n"
    "  mxm import IN.xm OUT.mxm      convert XM to MXM\n"
    "  mxm export IN.mxm OUT.xm      convert MXM to XM\n"
    "  mxm render FILE OUT.wav [--rate N] [--seconds S]\n"
    "                                play a module into a 16-bit stereo WAV (default 48000 Hz,\n"
    "                                the song's length)\n"
    "\n"
    "--builtin stands for the input file as the show's own tune, in every command:\n"
    "'mxm export --builtin tune.xm' gives it as an XM file to open in a tracker.\n"
    "\n"
    "import and export refuse whatever the other format cannot hold exactly and name it;\n"
    "with --lossy they convert anyway, with a warning for each such item. Output files are\n"
    "checked first, written under a temporary name and renamed when complete; a device or FIFO\n"
    "is written straight to and - is standard output. Exit status: 1 for a module that is\n"
    "invalid or cannot be converted, 2 for a bad command line or an output that cannot be\n"
    "written. -h is --help; --version shows the version.\n";

void Complain(const std::string& message) { std::fprintf(stderr, "mxm: %s\n", message.c_str()); }

static int Usage(const std::string& problem) {
  if (!problem.empty()) Complain(problem);
  std::fputs("Try 'mxm --help'.\n", stderr);
  return 2;
}

namespace {

enum OptionCode : int { OptHelp = 'h', OptVersion = 256, OptLossy, OptRate, OptSeconds, OptBuiltin };

const option LongOptions[] = {
    {"lossy", no_argument, nullptr, OptLossy},     {"rate", required_argument, nullptr, OptRate},
    {"seconds", required_argument, nullptr, OptSeconds}, {"builtin", no_argument, nullptr, OptBuiltin},
    {"help", no_argument, nullptr, OptHelp},       {"version", no_argument, nullptr, OptVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

static int RunTool(int argc, char** argv) {
  ToolOptions options;
  std::vector<const char*> words;  // the command and its files, wherever the options stand
  opterr = 0;
  // '+': getopt_long stops at a word that is no option; it is taken here and the options after
  // it are read on, so that "mxm render IN OUT --rate 8000" works without reordering argv.
  while (optind < argc) {
    std::string refused = CheckOptionWord(argv[optind], LongOptions);
    if (!refused.empty()) return Usage(refused);
    int code = getopt_long(argc, argv, "+:h", LongOptions, nullptr);
    if (code == -1) {
      if (optind < argc && !std::strcmp(argv[optind - 1], "--")) {
        while (optind < argc) words.push_back(argv[optind++]);
        break;
      }
      if (optind < argc) words.push_back(argv[optind++]);
      continue;
    }
    if (code == '?') return Usage(ExplainRefusedOption(argv[optind - 1], LongOptions));
    if (code == ':') return Usage(std::string("missing value for ") + argv[optind - 1]);
    const char* text = optarg;
    switch (code) {
      case OptHelp:
        std::fputs(UsageText, stdout);
        return 0;
      case OptVersion:
        std::puts("mxm (Plonkworthy) " PLONK_VERSION);
        return 0;
      case OptLossy:
        options.lossy = true;
        break;
      case OptBuiltin:
        options.builtin = true;
        break;
      case OptRate:
      case OptSeconds: {
        const char* name = code == OptRate ? "rate" : "seconds";
        std::string asOption = RefuseOptionAsValue(name, text, text != argv[optind - 1], false);
        if (!asOption.empty()) return Usage(asOption);
        std::string refusal = code == OptRate ? "--rate takes a whole number from 8000 to 192000, not: "
                                              : "--seconds takes a number above 0 and up to 3600, not: ";
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end == text || *end) return Usage(refusal + text);
        if (code == OptRate) {
          if (!(value >= 8000 && value <= 192000) || value != double(unsigned(value))) return Usage(refusal + text);
          options.rate = unsigned(value);
        } else {
          if (!(value > 0 && value <= 3600)) return Usage(refusal + text);
          options.seconds = value;
        }
        break;
      }
    }
  }
  if (words.empty()) return Usage("a command is needed");
  const char* command = words[0];
  if (!std::strcmp(command, "help")) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (options.builtin) options.files.push_back(BuiltinTuneName);
  for (size_t i = 1; i < words.size(); i++) options.files.push_back(words[i]);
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
        return Usage(std::string(c.name) + " takes " + (c.files == 1 ? "one file" : "two files") +
                     (options.builtin ? " (--builtin is the first)" : ""));
      return c.run(options);
    }
  static const char* const names[] = {"info", "check", "import", "export", "render", "help", nullptr};
  return Usage(std::string("unknown command ") + command + NearestWordHint(command, names));
}

int main(int argc, char** argv) {
  KeepStandardStreams();  // before anything is opened
  const OutOfMemory* named = nullptr;
  try {
    return RunTool(argc, argv);
  } catch (const OutOfMemory& failure) {
    static OutOfMemory kept;
    kept = failure;
    named = &kept;
  } catch (const std::bad_alloc&) {
  }
  char line[512];
  FormatOutOfMemory(named, line, sizeof line);
  Complain(line);
  return OutputFailed;  // the exit removes the temporaries
}
