// Command-line options of the program.
#include "platform/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/option_names.h"
#include "platform/platform_state.h"
#include "platform/x264_settings.h"
#include "plonk_version.h"

static const char UsageText[] =
    "Usage: plonkworthy [options]\n"
    "Plays the intro \"Plonkworthy\" by Grimwater. With no options it plays in a window.\n"
    "\n"
    "  --headless            play on a virtual clock with no window and no sound device\n"
    "  --fps N               display refresh rate of the virtual clock, 1..1000 (default 70)\n"
    "  --frame-log FILE      write one line 'frame K HASH' per presented frame ('-': stdout)\n"
    "  --frames-out DIR      write presented frames as PNG files into DIR\n"
    "  --frames LIST         which frames --frames-out writes, e.g. 1,500-520,900 (default all)\n"
    "  --tables-out DIR      write the precalculated tables into DIR and exit\n"
    "  --wav FILE            write the sound of the show as a 16-bit stereo 48 kHz WAV\n"
    "  --record FILE.mp4     render the show to a video with ffmpeg\n"
    "  --jobs N              encode a recording in N stretches side by side (default: one a\n"
    "                        processor but one, left to the sound; 1: one ffmpeg for the whole\n"
    "                        video)\n"
    "  --video-size WxH      size of the recorded video, 4:3 (default 1600x1200, where every\n"
    "                        pixel of the picture becomes a 5x6 block)\n"
    "  --x264 SETTINGS       change the video encoder's settings, KEY=VALUE pairs joined by ':'\n"
    "                        (default preset=ultrafast:tune=animation:crf=20:cabac=1:deblock=1,1;\n"
    "                        keys: preset, tune, crf, and x264's cabac, deblock, ref, bframes,\n"
    "                        b-adapt, subme, me, trellis, aq-mode, 8x8dct, weightp, mixed-refs,\n"
    "                        fast-pskip, mbtree, rc-lookahead, scenecut, keyint)\n"
    "  --stop-after-frames N end the show after N presented frames\n"
    "  --start-at WHERE      start at a scene (scene:12) or a time from the music's start\n"
    "                        (83.5 seconds, or 1:23.5)\n"
    "  --stop-at WHERE       end before a scene (scene:30) or at a time\n"
    "  --module FILE         play the show with another tune (.mxm or .xm)\n"
    "  --fullscreen          start in fullscreen (Alt+Enter or F11 toggles)\n"
    "  --scale N             window size as a whole multiple of 320x240\n"
    "  --square-pixels       show 320x200 with square pixels instead of the 4:3 shape\n"
    "  --integer-scale       show the picture only at whole multiples of its size\n"
    "  --mute                play without sound\n"
    "  --help                show this help and exit (also -h)\n"
    "  --version             show the version and exit\n"
    "\n"
    "An option's value follows it or is joined to it by '=' (--fps=60). Keys in the window and\n"
    "on the web page:\n"
    "\n"
    "  Space                 pause and resume\n"
    "  Right, Left           the start of the next scene, of this one (of the one before in a\n"
    "                        scene's first second)\n"
    "  Page Down, Page Up    ten seconds forward, back\n"
    "  Home                  back to the start\n"
    "  .                     one frame forward while paused\n"
    "  F12                   save the frame on screen as a 320x200 PNG in the current folder\n"
    "  Alt+Enter, F11        fullscreen on and off (F on the page)\n"
    "  ?                     the keys, over the picture (on the page)\n"
    "  Escape                end the show\n";

[[noreturn]] static void Fail(const char* message, const char* detail) {
  std::fprintf(stderr, "plonkworthy: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
  std::fputs("Try 'plonkworthy --help' for more information.\n", stderr);
  std::exit(2);
}

static bool ParseInteger(const char* text, int64_t low, int64_t high, int64_t* value) {
  if (!text || !*text) return false;
  int64_t result = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    // Compared before the multiplication, so that no number of digits can overflow.
    int digit = *p - '0';
    if (result > (high - digit) / 10) return false;
    result = result * 10 + digit;
  }
  if (result < low) return false;
  *value = result;
  return true;
}

static void ParseFrameList(const char* text) {
  std::string list(text);
  if (list.empty()) Fail("empty frame list for --frames", nullptr);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t dash = item.find('-');
    int64_t first = 0, last = 0;
    bool ok = dash == std::string::npos
                  ? ParseInteger(item.c_str(), 1, INT64_MAX / 2, &first)
                  : ParseInteger(item.substr(0, dash).c_str(), 1, INT64_MAX / 2, &first) &&
                        ParseInteger(item.substr(dash + 1).c_str(), 1, INT64_MAX / 2, &last);
    if (dash == std::string::npos) last = first;
    if (!ok || last < first) Fail("bad frame list for --frames", text);
    if (Host.options.frameRangeCount == MaxFrameRanges) Fail("too many ranges in --frames", text);
    Host.options.frameRanges[Host.options.frameRangeCount++] = {first, last};
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// WHERE of --start-at and --stop-at: "scene:N", seconds ("83.5") or minutes and seconds
// ("1:23.5"), at most six decimals. False for anything else.
static bool ParsePlace(const char* text, ShowPlace* place) {
  *place = ShowPlace{};
  if (!std::strncmp(text, "scene:", 6)) {
    int64_t scene = 0;
    if (!ParseInteger(text + 6, 0, 999, &scene)) return false;
    place->kind = ShowPlaceKind::Scene;
    place->scene = int32_t(scene);
    return true;
  }
  std::string value(text);
  int64_t minutes = 0;
  size_t colon = value.find(':');
  if (colon != std::string::npos) {
    if (!ParseInteger(value.substr(0, colon).c_str(), 0, 999, &minutes)) return false;
    value = value.substr(colon + 1);
    size_t point = value.find('.');
    size_t wholeDigits = point == std::string::npos ? value.size() : point;
    if (wholeDigits != 2) return false;  // m:ss
  }
  size_t point = value.find('.');
  std::string whole = value.substr(0, point), fraction = point == std::string::npos ? "" : value.substr(point + 1);
  int64_t seconds = 0, part = 0;
  if (!ParseInteger(whole.c_str(), 0, 99999, &seconds)) return false;
  if (colon != std::string::npos && seconds >= 60) return false;
  if (point != std::string::npos && (fraction.empty() || fraction.size() > 6 ||
                                     !ParseInteger(fraction.c_str(), 0, 999999, &part)))
    return false;
  int64_t scale = 1;
  for (size_t i = 0; i < fraction.size(); i++) scale *= 10;
  place->kind = ShowPlaceKind::Seconds;
  place->ticks = (minutes * 60 + seconds) * TimerHz + part * TimerHz / scale;
  return true;
}

namespace {

enum OptionCode : int {
  OptHelp = 'h',
  OptVersion = 256, OptHeadless, OptFps, OptFrameLog, OptFramesOut, OptFrames, OptTablesOut, OptWav,
  OptRecord, OptJobs, OptVideoSize, OptX264, OptStopAfterFrames, OptStartAt, OptStopAt, OptModule,
  OptFullscreen, OptScale, OptSquarePixels, OptIntegerScale, OptMute,
};

const option LongOptions[] = {
    {"headless", no_argument, nullptr, OptHeadless},
    {"fps", required_argument, nullptr, OptFps},
    {"frame-log", required_argument, nullptr, OptFrameLog},
    {"frames-out", required_argument, nullptr, OptFramesOut},
    {"frames", required_argument, nullptr, OptFrames},
    {"tables-out", required_argument, nullptr, OptTablesOut},
    {"wav", required_argument, nullptr, OptWav},
    {"record", required_argument, nullptr, OptRecord},
    {"jobs", required_argument, nullptr, OptJobs},
    {"video-size", required_argument, nullptr, OptVideoSize},
    {"x264", required_argument, nullptr, OptX264},
    {"stop-after-frames", required_argument, nullptr, OptStopAfterFrames},
    {"start-at", required_argument, nullptr, OptStartAt},
    {"stop-at", required_argument, nullptr, OptStopAt},
    {"module", required_argument, nullptr, OptModule},
    {"fullscreen", no_argument, nullptr, OptFullscreen},
    {"scale", required_argument, nullptr, OptScale},
    {"square-pixels", no_argument, nullptr, OptSquarePixels},
    {"integer-scale", no_argument, nullptr, OptIntegerScale},
    {"mute", no_argument, nullptr, OptMute},
    {"help", no_argument, nullptr, OptHelp},
    {"version", no_argument, nullptr, OptVersion},
    {nullptr, 0, nullptr, 0},
};

// The options whose value names a file or a folder.
bool TakesPath(int code) {
  return code == OptFrameLog || code == OptFramesOut || code == OptTablesOut || code == OptWav ||
         code == OptRecord || code == OptModule;
}

const char* LongName(int code) {
  for (const option* o = LongOptions; o->name; o++)
    if (o->val == code) return o->name;
  return "?";
}

// Where an option that names an output keeps its value; nullptr for any other option.
const char** OutputOption(HostOptions& options, int code) {
  switch (code) {
    case OptFrameLog: return &options.frameLogPath;
    case OptFramesOut: return &options.framesOutDir;
    case OptTablesOut: return &options.tablesOutDir;
    case OptWav: return &options.wavPath;
    case OptRecord: return &options.recordPath;
    default: return nullptr;
  }
}

// Where a window option without a value keeps its setting; nullptr for any other option.
bool* WindowFlag(HostOptions& options, int code) {
  switch (code) {
    case OptFullscreen: return &options.fullscreen;
    case OptSquarePixels: return &options.squarePixels;
    case OptIntegerScale: return &options.integerScale;
    default: return nullptr;
  }
}

// The option's value as a whole number from `least` to `most`; any other ends the program.
int64_t WholeNumber(int code, const char* text, int64_t least, int64_t most) {
  int64_t number = 0;
  if (ParseInteger(text, least, most, &number)) return number;
  char message[128];
  std::snprintf(message, sizeof message, "--%s needs a whole number from %lld to %lld, not", LongName(code),
                (long long)least, (long long)most);
  Fail(message, text);
}

}  // namespace

void ParseCommandLine(int argc, char** argv) {
  HostOptions& options = Host.options;
  bool headless = false, window = false;
  bool framesGiven = false;
  const char* videoOption = nullptr;  // the first of the options only a recording uses
  // '+': stop at the first word that is not an option (reported below); ':': a missing value
  // is told apart from an unknown option. The messages are ours.
  opterr = 0;
  optind = 1;
  for (;;) {
    if (optind < argc) {
      std::string refused = CheckOptionWord(argv[optind], LongOptions);
      if (!refused.empty()) Fail(refused.c_str(), nullptr);
    }
    int code = getopt_long(argc, argv, "+:h", LongOptions, nullptr);
    if (code == -1) break;
    if (code == '?') Fail(ExplainRefusedOption(argv[optind - 1], LongOptions).c_str(), nullptr);
    if (code == ':') Fail("missing value for", argv[optind - 1]);
    const char* text = optarg;
    if (text) {
      std::string refused = RefuseOptionAsValue(LongName(code), text, text != argv[optind - 1], TakesPath(code));
      if (!refused.empty()) Fail(refused.c_str(), nullptr);
    }
    // An output makes the run headless; a window option asks for the window.
    if (const char** output = OutputOption(options, code)) {
      *output = text;
      headless = true;
      continue;
    }
    if (bool* flag = WindowFlag(options, code)) {
      *flag = true;
      window = true;
      continue;
    }
    int64_t number = 0;
    switch (code) {
      case OptHelp:
        std::fputs(UsageText, stdout);
        std::exit(0);
      case OptVersion:
        std::puts("plonkworthy " PLONK_VERSION);
        std::exit(0);
      case OptHeadless:
        headless = true;
        break;
      case OptFps:
        options.fps = int(WholeNumber(code, text, 1, 1000));
        break;
      case OptFrames:
        ParseFrameList(text);
        framesGiven = true;
        break;
      case OptJobs:
        if (!videoOption) videoOption = "--jobs";
        options.jobs = int(WholeNumber(code, text, 1, 1024));
        break;
      case OptVideoSize: {
        if (!videoOption) videoOption = "--video-size";
        std::string size(text);
        size_t x = size.find('x');
        int64_t w = 0, h = 0;
        if (x == std::string::npos || !ParseInteger(size.substr(0, x).c_str(), 16, 8192, &w) ||
            !ParseInteger(size.substr(x + 1).c_str(), 12, 8192, &h))
          Fail("--video-size needs WIDTHxHEIGHT, not", text);
        if (w * 3 != h * 4 || w % 2 || h % 2) Fail("--video-size must be an even 4:3 size such as 1440x1080, not", text);
        options.videoWidth = int(w);
        options.videoHeight = int(h);
        break;
      }
      case OptX264: {
        if (!videoOption) videoOption = "--x264";
        char problem[400];
        if (!ChangeX264Settings(options.x264, text, problem, sizeof problem)) Fail("--x264", problem);
        break;
      }
      case OptStopAfterFrames:
        if (!ParseInteger(text, 1, INT64_MAX / 2, &number)) Fail("--stop-after-frames needs a positive whole number, not", text);
        options.stopAfterFrames = number;
        break;
      case OptStartAt:
        if (!ParsePlace(text, &options.startAt)) Fail("--start-at needs scene:N, seconds or m:ss.s, not", text);
        break;
      case OptStopAt:
        if (!ParsePlace(text, &options.stopAt)) Fail("--stop-at needs scene:N, seconds or m:ss.s, not", text);
        break;
      case OptModule:
        options.modulePath = text;
        break;
      case OptScale:
        options.scale = int(WholeNumber(code, text, 1, 16));
        window = true;
        break;
      case OptMute:
        options.mute = true;
        break;
    }
  }
  if (optind < argc) {
    std::string hint = NearestOptionHint(argv[optind], LongOptions);
    Fail(("unexpected argument " + std::string(argv[optind]) +
          (hint.empty() ? " (the program takes options only)" : hint)).c_str(), nullptr);
  }
  if (headless && window) Fail("window options cannot be combined with headless output", nullptr);
  if (framesGiven && !options.framesOutDir) Fail("--frames needs --frames-out", nullptr);
  if (videoOption && !options.recordPath) Fail((std::string(videoOption) + " needs --record").c_str(), nullptr);
  if (options.recordPath && options.framesOutDir) Fail("--record cannot be combined with --frames-out", nullptr);
  // The tables are written before the show and the run ends there: another output would be
  // asked for and silently never written.
  if (options.tablesOutDir) {
    const char* other = options.frameLogPath ? "--frame-log" : options.framesOutDir ? "--frames-out"
                        : options.wavPath    ? "--wav"       : options.recordPath   ? "--record" : nullptr;
    if (other) Fail(("--tables-out writes the tables and exits; it cannot be combined with " + std::string(other)).c_str(), nullptr);
  }
  options.kind = headless ? HostKind::Headless : HostKind::Window;
}
