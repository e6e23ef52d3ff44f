// Command-line options of the program.
#include "platform/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_state.h"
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
    "                        processor; 1: one ffmpeg for the whole video)\n"
    "  --video-size WxH      size of the recorded video, 4:3 (default 1440x1080)\n"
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
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n";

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

void ParseCommandLine(int argc, char** argv) {
  HostOptions& options = Host.options;
  bool headless = false, window = false;
  bool framesGiven = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) Fail("missing value for", name);
      return argv[++i];
    };
    int64_t number = 0;
    if (!std::strcmp(arg, "--help")) {
      std::fputs(UsageText, stdout);
      std::exit(0);
    } else if (!std::strcmp(arg, "--version")) {
      std::puts("plonkworthy " PLONK_VERSION);
      std::exit(0);
    } else if (!std::strcmp(arg, "--headless")) {
      headless = true;
    } else if (!std::strcmp(arg, "--fps")) {
      const char* text = value(arg);
      if (!ParseInteger(text, 1, 1000, &number)) Fail("--fps needs a whole number from 1 to 1000, not", text);
      options.fps = int(number);
    } else if (!std::strcmp(arg, "--frame-log")) {
      options.frameLogPath = value(arg);
      headless = true;
    } else if (!std::strcmp(arg, "--frames-out")) {
      options.framesOutDir = value(arg);
      headless = true;
    } else if (!std::strcmp(arg, "--frames")) {
      ParseFrameList(value(arg));
      framesGiven = true;
    } else if (!std::strcmp(arg, "--tables-out")) {
      options.tablesOutDir = value(arg);
      headless = true;
    } else if (!std::strcmp(arg, "--wav")) {
      options.wavPath = value(arg);
      headless = true;
    } else if (!std::strcmp(arg, "--record")) {
      options.recordPath = value(arg);
      headless = true;
    } else if (!std::strcmp(arg, "--jobs")) {
      const char* text = value(arg);
      if (!ParseInteger(text, 1, 1024, &number)) Fail("--jobs needs a whole number from 1 to 1024, not", text);
      options.jobs = int(number);
    } else if (!std::strcmp(arg, "--video-size")) {
      const char* text = value(arg);
      std::string size(text);
      size_t x = size.find('x');
      int64_t w = 0, h = 0;
      if (x == std::string::npos || !ParseInteger(size.substr(0, x).c_str(), 16, 8192, &w) ||
          !ParseInteger(size.substr(x + 1).c_str(), 12, 8192, &h))
        Fail("--video-size needs WIDTHxHEIGHT, not", text);
      if (w * 3 != h * 4 || w % 2 || h % 2) Fail("--video-size must be an even 4:3 size such as 1440x1080, not", text);
      options.videoWidth = int(w);
      options.videoHeight = int(h);
    } else if (!std::strcmp(arg, "--stop-after-frames")) {
      const char* text = value(arg);
      if (!ParseInteger(text, 1, INT64_MAX / 2, &number)) Fail("--stop-after-frames needs a positive whole number, not", text);
      options.stopAfterFrames = number;
    } else if (!std::strcmp(arg, "--start-at") || !std::strcmp(arg, "--stop-at")) {
      bool start = !std::strcmp(arg, "--start-at");
      const char* text = value(arg);
      if (!ParsePlace(text, start ? &options.startAt : &options.stopAt))
        Fail(start ? "--start-at needs scene:N, seconds or m:ss.s, not" : "--stop-at needs scene:N, seconds or m:ss.s, not",
             text);
    } else if (!std::strcmp(arg, "--module")) {
      options.modulePath = value(arg);
    } else if (!std::strcmp(arg, "--fullscreen")) {
      options.fullscreen = true;
      window = true;
    } else if (!std::strcmp(arg, "--scale")) {
      const char* text = value(arg);
      if (!ParseInteger(text, 1, 16, &number)) Fail("--scale needs a whole number from 1 to 16, not", text);
      options.scale = int(number);
      window = true;
    } else if (!std::strcmp(arg, "--square-pixels")) {
      options.squarePixels = true;
      window = true;
    } else if (!std::strcmp(arg, "--integer-scale")) {
      options.integerScale = true;
      window = true;
    } else if (!std::strcmp(arg, "--mute")) {
      options.mute = true;
    } else {
      Fail("unknown option", arg);
    }
  }
  if (headless && window) Fail("window options cannot be combined with headless output", nullptr);
  if (framesGiven && !options.framesOutDir) Fail("--frames needs --frames-out", nullptr);
  if (options.recordPath && options.framesOutDir) Fail("--record cannot be combined with --frames-out", nullptr);
  options.kind = headless ? HostKind::Headless : HostKind::Window;
}
