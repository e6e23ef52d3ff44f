// Before the show, once every output was found writable: --frames asks only for frames the run
// presents, --frames-out without --frames says how many files it is about to write, and
// --record says what it writes into a name that says another format.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/headless_outputs.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace {

// The whole show's 15,911 PNG frames at 70 Hz take 396,301,806 bytes: this much a frame.
constexpr int64_t AveragePngBytes = 24907;

}  // namespace

void HostExpectFrames(int64_t first, int64_t last) {
  const HostOptions& options = Host.options;
  if (options.recordPath) {
    // The video is MP4 whatever the name: a name that says otherwise gets one line.
    const char* slash = std::strrchr(options.recordPath, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : options.recordPath, '.');
    if (dot && strcasecmp(dot, ".mp4"))
      std::fprintf(stderr, "plonkworthy: note: %s will hold an MP4 video, whatever its name says\n", options.recordPath);
  }
  if (!options.framesOutDir || last <= 0) return;
  int64_t from = first > 0 ? first : 1;
  for (int i = 0; i < options.frameRangeCount; i++) {
    const FrameRange& range = options.frameRanges[i];
    if (range.first >= from && range.last <= last) continue;
    char reason[160];
    std::snprintf(reason, sizeof reason, "--frames: this run presents frames %" PRId64 " to %" PRId64
                  " (at %d Hz), not %" PRId64, from, last, options.fps,
                  range.first < from ? range.first : range.last);
    FailHeadlessRun(reason);
  }
  if (options.frameRangeCount > 0) return;
  int64_t frames = last - from + 1;
  std::fprintf(stderr, "plonkworthy: writing %" PRId64 " PNG file%s into %s, about %" PRId64
               " MB (--frames chooses some)\n", frames, frames == 1 ? "" : "s", options.framesOutDir,
               (frames * AveragePngBytes + 500000) / 1000000);
}
