// The start-up sequence: buffers, precalculation in its fixed order (the random sequence is
// drawn by the height map, the surface tables and the fire warm-up, in that order), the
// display mode, the music, then the timeline.
#include <cfenv>
#include <cstdio>

#include "data/music_module.h"
#include "effects/effects.h"
#include "module/module_file.h"
#include "module/song_timing.h"
#include "music/card.h"
#include "music/music.h"
#include "music/mxm_format.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "platform/output_file.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

constexpr uint32_t LongestTimerInterval = 65536;

void Precalculate() {
  BuildPalettes();
  GenerateHeightMap();
  FillTexture();
  BuildSurfaceTables();
  BuildFaceList();
  WarmUpFire();
  BuildLookupTables();
  BuildObjectStore();
}

static void MeasureSceneStarts();

void PrepareIntro() {
  std::fesetround(FE_TONEAREST);
  AllocateBuffers();
  Precalculate();
  MeasureSceneStarts();  // for seeks by scene, here while the start-up may allocate
}

void StartShow(const char* const* environment) {
  SetVideoMode(VideoModeGraphics);
  uint16_t port = MusicInit(environment);
  if (!ModuleFileImage.empty())
    MusicLoad(MusicWorkArea, LongestTimerInterval, ModuleFileImage.data(),
              uint32_t(ModuleFileImage.size()), port);
  else
    MusicLoad(MusicWorkArea, LongestTimerInterval, MusicModule, MusicModuleBytes, port);
  MusicStart(0);
  SaveShowStart();
}

static const std::vector<uint8_t>& SongImage();

// When the song reaches each scene's start, SceneStarts[2..SceneCount], and the last scene's
// cue, where the show ends, SceneStarts[SceneCount + 1]: timer ticks since MusicStart, 0 where
// the song never gets there. The song is measured once, at start-up, when first asked.
static int64_t SceneStarts[SceneCount + 2];
static bool SceneStartsMeasured = false;

static void MeasureSceneStarts() {
  if (SceneStartsMeasured) return;
  SceneStartsMeasured = true;
  SongTiming timing;
  std::string error;
  // Each row start as it comes, until the last scene's cue: the song's rows are not kept.
  int scene = 2;  // the cue of scene n - 1 starts scene n
  auto visit = [](const RowStart& start, void* context) {
    int& next = *static_cast<int*>(context);
    uint16_t position = uint16_t(start.order << 8 | start.row);
    while (next <= SceneCount + 1 && CueReached(position, SceneTable[next - 2].endCue))
      SceneStarts[next++] = LongestTimerInterval + start.time;
    return next <= SceneCount + 1;
  };
  MeasureSong(SongImage(), timing, error, visit, &scene);
}

// When the song reaches the last scene's cue; 0 if it never does. The show ends at the first
// frame presented at or after it.
static int64_t ShowEndTicks() { return SceneStartTicks(SceneCount + 1); }

static const std::vector<uint8_t>& SongImage() {
  if (!ModuleFileImage.empty()) return ModuleFileImage;
  static const std::vector<uint8_t> builtIn(MusicModule, MusicModule + MusicModuleBytes);
  return builtIn;
}

[[noreturn]] static void RefusePlace(const char* option, const char* why) {
  std::fprintf(stderr, "plonkworthy: %s: %s\n", option, why);
  ExitProgram(2);
}

// --start-at and --stop-at: a scene of the show, a time before its end, the stop after the
// start. Returns the place's time (a scene's: when the song reaches the cue that starts it).
static int64_t CheckPlace(const ShowPlace& place, const char* option, int64_t showEnd) {
  if (place.kind == ShowPlaceKind::Scene) {
    if (place.scene < 1 || place.scene > SceneCount) RefusePlace(option, "the show has scenes 1 to 47");
    if (place.scene > 1 && SceneStartTicks(place.scene) == 0) RefusePlace(option, "the song never reaches that scene");
    return SceneStartTicks(place.scene);
  }
  if (showEnd > 0 && place.ticks >= showEnd) {
    char why[96];
    int64_t tenths = showEnd * 10 / TimerHz;
    std::snprintf(why, sizeof why, "past the end of the show (%d:%02d.%d)", int(tenths / 600),
                  int(tenths / 10 % 60), int(tenths % 10));
    RefusePlace(option, why);
  }
  return place.ticks;
}

static void ApplyPlaces(const ShowOptions& options) {
  int64_t showEnd = ShowEndTicks();
  int64_t start = 0, stop = 0;
  if (options.startAt.kind != ShowPlaceKind::Unset) start = CheckPlace(options.startAt, "--start-at", showEnd);
  if (options.stopAt.kind != ShowPlaceKind::Unset) {
    stop = CheckPlace(options.stopAt, "--stop-at", showEnd);
    bool scenes = options.startAt.kind == ShowPlaceKind::Scene && options.stopAt.kind == ShowPlaceKind::Scene;
    if (scenes ? options.stopAt.scene <= options.startAt.scene : stop <= start)
      RefusePlace("--stop-at", "the stop must come after the start");
    if (options.stopAt.kind == ShowPlaceKind::Scene) Seek.stopScene = options.stopAt.scene;
    else Seek.stopTicks = stop;
    if (options.measureShowLength && stop > 0) HostExpectShowLength(stop);  // the progress line's end
  }
}

int64_t SceneStartTicks(int scene) {
  if (scene <= 1) return 0;
  MeasureSceneStarts();
  return SceneStarts[scene <= SceneCount + 1 ? scene : SceneCount + 1];
}

static void SeekToStart(const ShowOptions& options) {
  if (options.startAt.kind == ShowPlaceKind::Scene && options.startAt.scene > 1) SeekShow(0, options.startAt.scene);
  if (options.startAt.kind == ShowPlaceKind::Seconds && options.startAt.ticks > 0)
    SeekShow(HostFrameAtOrAfter(options.startAt.ticks), 0);
}

// --module: the tune comes from a file, read and checked before anything else happens.
static void LoadModuleOption(const ShowOptions& options) {
  std::string error;
  mxm::ConversionLog log;
  if (!mxm::LoadModuleFile(options.modulePath, ModuleFileImage, log, error)) {
    std::fprintf(stderr, "plonkworthy: %s\n", error.c_str());
    ExitProgram(2);
  }
  if (!log.damage.empty())
    std::fprintf(stderr, "plonkworthy: warning: %s is cut short: %s\n", options.modulePath,
                 log.damage.c_str());
  if (!log.losses.empty())
    std::fprintf(stderr, "plonkworthy: note: %s plays approximately: %s%s\n", options.modulePath,
                 log.losses.front().c_str(), log.losses.size() > 1 ? " (and more)" : "");
  // Decoded once here, as MusicLoad would: the song's measurement then plays the image itself,
  // and the samples are held only here and in the card.
  if (ModuleFileImage[mxm::Flags] & mxm::FlagDeltaCoded) MusicDecodeSamples(ModuleFileImage.data());
  // An XM module may bring more samples than the card's 1 MiB: the card gets the memory now,
  // before the show starts, which allocates nothing once it runs.
  uint64_t sampleBytes = mxm::SampleBlockBytes(ModuleFileImage);
  if (!CardReserveMemory(sampleBytes)) {
    std::fprintf(stderr, "plonkworthy: %s: no memory for a card of %llu bytes\n", options.modulePath,
                 static_cast<unsigned long long>(sampleBytes));
    ExitProgram(2);
  }
  // The show ends when the song reaches the last scene's cue; a song that never gets there
  // would play on for ever, which only a window (closed by Escape) can live with.
  int64_t end = ShowEndTicks();
  if (options.measureShowLength) HostExpectShowLength(end);
  if (end > 0) return;
  const int16_t lastCue = int16_t(SceneTable[SceneCount - 1].endCue);
  if (options.stopAfterFrames > 0) return;  // the run ends when it says
  // A stop at a time ends it too, within the hour the song is measured for (past it a run
  // without a window would play for hours).
  if (options.stopAt.kind == ShowPlaceKind::Seconds) {
    if (options.stopAt.ticks <= 3600 * TimerHz) return;
    std::fprintf(stderr,
                 "plonkworthy: --stop-at: %s never reaches order %d row %d and is measured for an hour "
                 "at most; stop within it, or end the run with --stop-after-frames N\n",
                 options.modulePath, lastCue >> 8, lastCue & 0xFF);
    ExitProgram(2);
  }
  // A stop before a scene ends it where the song reaches that scene (one it never reaches is
  // refused with the other places).
  if (options.stopAt.kind == ShowPlaceKind::Scene) return;
  if (!options.hasViewer) {
    std::fprintf(stderr,
                 "plonkworthy: %s never reaches order %d row %d, where the show ends; add "
                 "--stop-after-frames N or --stop-at TIME to end a run without a window\n",
                 options.modulePath, lastCue >> 8, lastCue & 0xFF);
    ExitProgram(2);
  }
  std::fprintf(stderr,
               "plonkworthy: note: %s never reaches order %d row %d, so the show will not end "
               "by itself (Escape ends it)\n",
               options.modulePath, lastCue >> 8, lastCue & 0xFF);
}

void StartIntro(const char* const* environment, const ShowOptions& options) {
  if (options.modulePath) {
    LoadModuleOption(options);
  } else if (options.measureShowLength) {
    HostExpectShowLength(ShowEndTicks());
  }
  ApplyPlaces(options);
  if (options.stopAfterFrames > 0) HostStopAtFrame(StopAfterFramesFrame(options));
  if (options.checkFrameSpan) {
    int64_t first = 0, last = 0;
    ShowFrameSpan(options, &first, &last);
    HostExpectFrames(first, last);
  }
  PrepareIntro();
  if (options.tablesOutDir) {
    if (!PrepareOutputDirectory(options.tablesOutDir)) {
      std::fprintf(stderr, "plonkworthy: cannot create or write the directory %s\n", options.tablesOutDir);
      ExitProgram(2);
    }
    static char reason[OutputReasonBytes];
    if (!WriteTables(options.tablesOutDir, reason)) {
      std::fprintf(stderr, "plonkworthy: %s\n", reason);
      ExitProgram(2);
    }
    KeepOutputDirectories();
    ExitProgram(0);
  }
  StartShow(environment);
  RecordInPieces(options);
  SeekToStart(options);
  RunTimeline();
}
