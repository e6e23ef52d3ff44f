// The timeline: plays the scene table one frame at a time. TimelineFrame runs a scene's set-up
// when it starts, one frame of its drawing work, FrameStep, and the check of its end cue;
// RunTimeline loops on it and ends the show. A host that drives frames itself (a browser's
// animation callback) calls TimelineFrame directly.
#include <cmath>
#include <cstring>

#include "data/texts.h"
#include "effects/effects.h"
#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "runtime/runtime.h"
#include "runtime/scene_table.h"

TimelineState Timeline;

static const Palette* PaletteOf(int16_t name) {
  switch (PaletteName(name)) {
    case PaletteName::Black: return BlackPalette;
    case PaletteName::Fire: return FirePalette;
    case PaletteName::Blue: return BluePalette;
    case PaletteName::Green: return GreenPalette;
    case PaletteName::Grey: return GreyPalette;
  }
  return BlackPalette;
}

static void RunSetUpAction(const SetUpAction& action) {
  switch (action.op) {
    case SetUpOp::End: break;
    case SetUpOp::Fade:
      StartFade(PaletteOf(action.a), PaletteOf(action.b));
      UploadPalette(CurrentPalette);  // the fade's source is on screen at once
      break;
    case SetUpOp::Periods:
      Render3d.rotationPeriods[0] = action.a;
      Render3d.rotationPeriods[1] = action.b;
      Render3d.rotationPeriods[2] = action.c;
      BuildRotation();
      BuildNormalRotation();
      break;
    case SetUpOp::Load: LoadObject(action.a); break;
    case SetUpOp::MorphStored: StartMorph(ObjectStore[action.a], ObjectStore[action.b]); break;
    case SetUpOp::MorphWorking: StartMorph(WorkingObject, ObjectStore[action.b]); break;
    case SetUpOp::Show: Render3d.objectVisible = 1; break;
    case SetUpOp::Hide: Render3d.objectVisible = 0; break;
    case SetUpOp::Distance: Render3d.projection.distance = action.a; break;
    case SetUpOp::Centre:
      Render3d.projection.centreX = action.a;
      Render3d.projection.centreY = action.b;
      break;
    case SetUpOp::CentreX: Render3d.projection.centreX = action.a; break;
    case SetUpOp::Speeds:
      Effects.scrollSpeedU = int8_t(action.a);
      Effects.scrollSpeedV = int8_t(action.b);
      break;
    case SetUpOp::SpeedU: Effects.scrollSpeedU = int8_t(action.a); break;
    case SetUpOp::SpeedV: Effects.scrollSpeedV = int8_t(action.a); break;
    case SetUpOp::Table:
      Effects.currentLookupTable = LookupName(action.a) == LookupName::Ring ? RingTable : TunnelTable;
      break;
    case SetUpOp::FireTexture:
      Timeline.savedTexture = Effects.currentTexture;
      Effects.currentTexture = FireBuffer;
      break;
    case SetUpOp::RestoreTexture: Effects.currentTexture = Timeline.savedTexture; break;
    // On purpose: straight to the colour table; FrameStep's upload of CurrentPalette replaces
    // it with the first frame, so the blue shows only until then.
    case SetUpOp::UploadBlue: UploadPalette(BluePalette); break;
  }
}

static double Steps() { return double(StepClock.stepCount); }

// The actions that only draw the picture (the fire's seeding and spreading, the waves and the
// morphs feed the show's state and always run).
static bool OnlyDraws(FrameOp op) {
  switch (op) {
    case FrameOp::Clear:
    case FrameOp::WarpPolar:
    case FrameOp::WarpWaves:
    case FrameOp::WarpElliptic:
    case FrameOp::WarpDiagonal:
    case FrameOp::Lookup:
    case FrameOp::LookupMirrored:
    case FrameOp::Text: return true;
    default: return false;
  }
}

static void RunFrameAction(const FrameAction& action) {
  if (Seek.skipDrawing && OnlyDraws(action.op)) return;
  switch (action.op) {
    case FrameOp::End: break;
    case FrameOp::Clear: std::memset(FrameBuffer, 0, ScreenBytes); break;
    case FrameOp::WaveA: Effects.warpParam1 = std::sin(Steps() / 256.0); break;
    case FrameOp::WaveB: Effects.warpParam1 = std::sin(Steps() / 128.0); break;
    case FrameOp::WaveC: Effects.warpParam2 = std::sin(Steps() / 160.0); break;
    // Replaces Effects.scrollU every frame, so FrameStep's advance of it has no lasting effect.
    case FrameOp::ScrollPulse: Effects.scrollU = uint8_t(RoundToInt16(64.0 * std::sin(Steps() / 16.0))); break;
    case FrameOp::DoubleMorph:
      for (uint32_t step = 0; step < StepClock.frameSteps; step++) MorphStep();
      break;
    case FrameOp::WarpPolar:
      WarpPolar();
      RenderWarp();
      break;
    case FrameOp::WarpWaves:
      WarpWaves();
      RenderWarp();
      break;
    case FrameOp::WarpElliptic:
      WarpElliptic();
      RenderWarp();
      break;
    case FrameOp::WarpDiagonal:
      WarpDiagonal();
      RenderWarp();
      break;
    case FrameOp::Lookup: RenderLookup(); break;
    case FrameOp::LookupMirrored: RenderLookupMirrored(); break;
    case FrameOp::SeedFire: SeedFire(); break;
    case FrameOp::SpreadFire: SpreadFire(); break;
    case FrameOp::Text: DrawText(IntroTexts[action.text], action.x, action.y, FrameBuffer); break;
  }
}

static void RunAfterFrame(AfterFrame after, uint16_t position) {
  if (after != AfterFrame::DistancePulse) return;
  int row = position & 0xFF;
  Render3d.projection.distance = int16_t(7500 - 256 * (row % 32));
}

bool TimelineSceneOver(uint16_t position) { return CueReached(position, SceneTable[Timeline.scene].endCue); }

bool TimelineFrame() {
  if (Timeline.scene >= SceneCount) return false;
  const Scene& scene = SceneTable[Timeline.scene];
  if (!Timeline.setUpDone) {
    for (const SetUpAction& action : scene.setUp) RunSetUpAction(action);
    Timeline.setUpDone = true;
  }
  for (const FrameAction& action : scene.frame) RunFrameAction(action);
  FrameStep();

  uint16_t position = MusicGetPosition();
  RunAfterFrame(scene.afterFrame, position);
  // A scene always shows at least one frame, even when its cue has passed before it began.
  if (TimelineSceneOver(position)) {
    Timeline.scene++;
    Timeline.setUpDone = false;
  }
  return Timeline.scene < SceneCount;
}

void RunTimeline() {
  for (;;) {
    NoteFrameStart();
    if (!TimelineFrame()) break;
    if (Seek.stopScene > 0 && Timeline.scene >= Seek.stopScene - 1) break;
    if (Seek.stopTicks > 0 && HostTimerTicks() >= Seek.stopTicks) break;
    FollowRequest(HostTakeRequest());
  }
  Shutdown();
}

void ResetTimelineState() { Timeline = TimelineState{}; }
