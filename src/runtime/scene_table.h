// The intro's script as data: one record per scene with its end cue, the set-up actions run
// once when it starts and the drawing work of every frame. The timeline (timeline.cpp) reads
// the table; scene_table.cpp holds the 47 scenes.
#pragma once
#include <cstdint>

enum class PaletteName : uint8_t { Black, Fire, Blue, Green, Grey };
enum class LookupName : uint8_t { Ring, Tunnel };

// Done once when a scene starts, in table order.
enum class SetUpOp : uint8_t {
  End,             // no more actions
  Fade,            // StartFade(a -> b), then the palette uploaded at once
  Periods,         // Render3d.rotationPeriods = (a, b, c), then both matrices rebuilt
  Load,            // LoadObject(a)
  MorphStored,     // StartMorph from stored object a to stored object b
  MorphWorking,    // StartMorph from the WorkingObject as it stands to stored object b
  Show,            // Render3d.objectVisible = 1
  Hide,            // Render3d.objectVisible = 0
  Distance,        // Render3d.projection.distance = a
  Centre,          // Render3d.projection centre = (a, b)
  CentreX,         // Render3d.projection.centreX = a
  Speeds,          // Effects.scrollSpeedU = a, Effects.scrollSpeedV = b
  SpeedU,          // Effects.scrollSpeedU = a
  SpeedV,          // Effects.scrollSpeedV = a
  Table,           // Effects.currentLookupTable = lookup table a
  FireTexture,     // Effects.currentTexture saved, then the FireBuffer
  RestoreTexture,  // Effects.currentTexture = the value saved by FireTexture
  UploadBlue,      // BluePalette straight to the colour table; CurrentPalette unchanged
};

struct SetUpAction {
  SetUpOp op;
  uint8_t unused;
  int16_t a, b, c;
};
static_assert(sizeof(SetUpAction) == 8);

// Done every frame before FrameStep, in table order.
enum class FrameOp : uint8_t {
  End,             // no more work
  Clear,           // FrameBuffer = 0
  WaveA,           // Effects.warpParam1 = sin(StepClock.stepCount / 256)
  WaveB,           // Effects.warpParam1 = sin(StepClock.stepCount / 128)
  WaveC,           // Effects.warpParam2 = sin(StepClock.stepCount / 160)
  ScrollPulse,     // Effects.scrollU = 64 sin(StepClock.stepCount / 16), rounded, low byte
  DoubleMorph,     // MorphStep once more for every time step of the previous frame
  WarpPolar,       // a warp fill, then RenderWarp
  WarpWaves,
  WarpElliptic,
  WarpDiagonal,
  Lookup,          // RenderLookup
  LookupMirrored,  // RenderLookupMirrored
  SeedFire,
  SpreadFire,
  Text,            // DrawText(IntroTexts[text], x, y) into the FrameBuffer
};

struct FrameAction {
  FrameOp op;
  uint8_t text;  // an IntroText
  int16_t x, y;
};
static_assert(sizeof(FrameAction) == 6);

// Done after every frame, from the position just read.
enum class AfterFrame : uint8_t {
  Nothing,
  DistancePulse,  // Render3d.projection.distance = 7500 - 256 (row mod 32)
};

constexpr int MaxSetUpActions = 6;
constexpr int MaxFrameActions = 6;

struct Scene {
  uint16_t endCue;  // MusicPosition (order << 8 | row) at which the scene is over
  SetUpAction setUp[MaxSetUpActions];
  FrameAction frame[MaxFrameActions];
  AfterFrame afterFrame = AfterFrame::Nothing;
  uint8_t unused = 0;
};
static_assert(sizeof(Scene) == 88);

// Whether the song's position (order << 8 | row) has reached a scene's end cue. Signed words, as
// the intro's loop compares them: from order 128 on a position is before every cue.
constexpr bool CueReached(uint16_t position, uint16_t cue) { return int16_t(position) >= int16_t(cue); }

constexpr int SceneCount = 47;
extern const Scene SceneTable[SceneCount];  // scene n (1..47) at index n - 1
