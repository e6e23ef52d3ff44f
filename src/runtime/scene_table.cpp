// The 47 scenes of the intro, in playing order: end cue, set-up actions (run once, in the
// order written) and the drawing work of every frame. Settings a scene does not name stay as
// earlier scenes left them.
#include "runtime/scene_table.h"

#include "data/texts.h"

namespace {
using enum PaletteName;
using enum LookupName;

constexpr SetUpAction Fade(PaletteName from, PaletteName to) {
  return {SetUpOp::Fade, 0, int16_t(from), int16_t(to), 0};
}
constexpr SetUpAction Periods(int16_t p1, int16_t p2, int16_t p3) { return {SetUpOp::Periods, 0, p1, p2, p3}; }
constexpr SetUpAction Load(int16_t object) { return {SetUpOp::Load, 0, object, 0, 0}; }
constexpr SetUpAction Morph(int16_t from, int16_t to) { return {SetUpOp::MorphStored, 0, from, to, 0}; }
constexpr SetUpAction MorphWorkingTo(int16_t to) { return {SetUpOp::MorphWorking, 0, 0, to, 0}; }
constexpr SetUpAction Visible() { return {SetUpOp::Show, 0, 0, 0, 0}; }
constexpr SetUpAction Hidden() { return {SetUpOp::Hide, 0, 0, 0, 0}; }
constexpr SetUpAction Distance(int16_t d) { return {SetUpOp::Distance, 0, d, 0, 0}; }
constexpr SetUpAction Centre(int16_t x, int16_t y) { return {SetUpOp::Centre, 0, x, y, 0}; }
constexpr SetUpAction CentreX(int16_t x) { return {SetUpOp::CentreX, 0, x, 0, 0}; }
constexpr SetUpAction Speeds(int16_t u, int16_t v) { return {SetUpOp::Speeds, 0, u, v, 0}; }
constexpr SetUpAction SpeedU(int16_t u) { return {SetUpOp::SpeedU, 0, u, 0, 0}; }
constexpr SetUpAction SpeedV(int16_t v) { return {SetUpOp::SpeedV, 0, v, 0, 0}; }
constexpr SetUpAction Table(LookupName table) { return {SetUpOp::Table, 0, int16_t(table), 0, 0}; }
constexpr SetUpAction TextureFire() { return {SetUpOp::FireTexture, 0, 0, 0, 0}; }
constexpr SetUpAction TextureRestore() { return {SetUpOp::RestoreTexture, 0, 0, 0, 0}; }
constexpr SetUpAction UploadBlueDirectly() { return {SetUpOp::UploadBlue, 0, 0, 0, 0}; }

constexpr FrameAction Do(FrameOp op) { return {op, 0, 0, 0}; }
constexpr FrameAction Text(IntroText text, int16_t x, int16_t y) {
  return {FrameOp::Text, uint8_t(text), x, y};
}
constexpr FrameAction Clear = Do(FrameOp::Clear);
constexpr FrameAction WaveA = Do(FrameOp::WaveA);
constexpr FrameAction WaveB = Do(FrameOp::WaveB);
constexpr FrameAction WaveC = Do(FrameOp::WaveC);
constexpr FrameAction ScrollPulse = Do(FrameOp::ScrollPulse);
constexpr FrameAction DoubleMorph = Do(FrameOp::DoubleMorph);
constexpr FrameAction Polar = Do(FrameOp::WarpPolar);
constexpr FrameAction Waves = Do(FrameOp::WarpWaves);
constexpr FrameAction Elliptic = Do(FrameOp::WarpElliptic);
constexpr FrameAction Diagonal = Do(FrameOp::WarpDiagonal);
constexpr FrameAction Lookup = Do(FrameOp::Lookup);
constexpr FrameAction LookupMirrored = Do(FrameOp::LookupMirrored);
constexpr FrameAction SeedFire = Do(FrameOp::SeedFire);
constexpr FrameAction SpreadFire = Do(FrameOp::SpreadFire);

constexpr AfterFrame Pulse = AfterFrame::DistancePulse;
}  // namespace

const Scene SceneTable[SceneCount] = {
    // Object 0 alone on black, approaching from the upper left.
    /*  1 */ {0x0020, {Fade(Blue, Green), Periods(500, 700, 300), Load(0), Distance(2000), Centre(100, 50)}, {Clear}},
    /*  2 */ {0x0100, {Fade(Green, Blue), Periods(600, 1200, 800), Distance(1000), Centre(120, 60)}, {Clear}},
    /*  3 */ {0x0120, {Fade(Blue, Fire), Periods(1200, 900, 450), Distance(500), Centre(140, 80)}, {Clear}},
    /*  4 */ {0x0200, {Fade(Fire, Blue), Periods(1500, 3000, 3500), Distance(0), Centre(160, 100)}, {Clear}},
    // No wave and no scroll speed yet: a still tunnel behind the object.
    /*  5 */ {0x0300, {Distance(0), Centre(160, 100)}, {Polar}},
    /*  6 */ {0x0320, {Hidden(), Speeds(1, 1)}, {WaveA, Polar}},
    /*  7 */ {0x0400, {Hidden(), SpeedV(-1)}, {WaveA, Polar}},
    /*  8 */ {0x0420, {Hidden(), SpeedV(1)}, {WaveA, Diagonal}},
    /*  9 */ {0x0500, {Hidden(), SpeedV(-1)}, {WaveA, Diagonal}},
    /* 10 */ {0x0520, {Visible()}, {Clear}},
    /* 11 */ {0x0600, {Hidden(), Fade(Blue, Fire)}, {WaveA, Polar}},
    /* 12 */ {0x0620, {SpeedU(0), Table(Tunnel)}, {Lookup}},
    /* 13 */ {0x0700, {Table(Ring), SpeedU(0)}, {Lookup}},
    /* 14 */ {0x0720, {Fade(Fire, Blue), Table(Tunnel), SpeedU(1)}, {Lookup}},
    /* 15 */ {0x0800, {Fade(Green, Black), Table(Ring), SpeedU(-1)}, {Lookup}},
    // The title.
    /* 16 */ {0x0820, {Fade(Black, Fire)},
              {WaveA, Elliptic, Text(TextGrimwaterIsAfraid, 20, 30), Text(TextToPresent, 80, 70)}},
    /* 17 */ {0x0830, {}, {WaveB, Elliptic}},
    // The blue flash lasts until the first frame's own palette upload.
    /* 18 */ {0x0900, {Table(Tunnel), SpeedV(5), UploadBlueDirectly()}, {Elliptic, Text(TextPlonkworthy, 75, 50)}},
    // The object again, morphing.
    /* 19 */ {0x0938, {Periods(100, 300, 200), Morph(0, 1), Load(0), Visible()}, {Clear}},
    /* 20 */ {0x0A00, {Distance(-500)}, {Clear}},
    /* 21 */ {0x0A0E, {Periods(50, 1, 1), Load(2)}, {Clear}},
    /* 22 */ {0x0A20, {Distance(0), Periods(1, 70, 1)}, {Clear}},
    // The morph at twice the rate: one extra step per time step of the previous frame.
    /* 23 */ {0x0A2E, {MorphWorkingTo(3), Periods(1000, 2000, 1500), Fade(Fire, Grey), Distance(-200)},
              {DoubleMorph, Clear}},
    /* 24 */ {0x0B00, {Periods(700, 300, 856)}, {Clear}},
    /* 25 */ {0x0B20, {MorphWorkingTo(0), SpeedU(0), Table(Tunnel)}, {Lookup}},
    /* 26 */ {0x0C00, {SpeedU(-5)}, {Lookup}},
    /* 27 */ {0x0D00, {MorphWorkingTo(4), Fade(Grey, Fire)}, {WaveA, WaveC, Waves}},
    // The fire, seen through the tunnel table chosen last (scene 25).
    /* 28 */ {0x0E00, {TextureFire(), Speeds(3, 0)}, {SeedFire, SpreadFire, LookupMirrored}},
    /* 29 */ {0x0F00, {TextureRestore()}, {Elliptic}},
    /* 30 */ {0x1000, {Hidden(), Speeds(1, 0)}, {Diagonal}},
    /* 31 */ {0x1100, {Speeds(0, 1)}, {Diagonal}},
    /* 32 */ {0x1200, {Fade(Fire, Green), Speeds(1, 1)}, {WaveA, Polar}},
    /* 33 */ {0x1300, {Fade(Green, Blue), Speeds(1, 1)}, {WaveA, Polar}},
    // The object rushing at the viewer every 32 rows.
    /* 34 */ {0x1400, {Visible(), Load(0), CentreX(50)}, {Clear}, Pulse},
    /* 35 */ {0x1500, {Load(4), CentreX(270)}, {Clear}, Pulse},
    /* 36 */ {0x1600, {Fade(Blue, Fire), Hidden(), Table(Ring), Speeds(0, -1)}, {Lookup}},
    /* 37 */ {0x1700, {Fade(Fire, Grey), Hidden(), Table(Ring), Speeds(0, -1)}, {Lookup}},
    /* 38 */ {0x1800, {}, {WaveA, WaveC, Waves}},
    /* 39 */ {0x1900, {Speeds(-1, -1)}, {WaveA, WaveC, Waves}},
    // "no time for ..."
    /* 40 */ {0x1A00, {Table(Tunnel), SpeedV(5), Fade(Grey, Blue)},
              {ScrollPulse, Lookup, Text(TextNoTimeFor, 20, 30), Text(TextDesign, 20, 70)}},
    /* 41 */ {0x1B00, {Fade(Blue, Green)},
              {ScrollPulse, Lookup, Text(TextNoTimeFor, 20, 30), Text(TextMessages, 120, 70)}},
    /* 42 */ {0x1C00, {Fade(Green, Grey)},
              {ScrollPulse, Lookup, Text(TextNoTimeFor, 20, 30), Text(TextSense, 170, 70)}},
    /* 43 */ {0x1D00, {}, {ScrollPulse, Lookup, Text(TextNoTimeFor, 20, 30), Text(TextNothing, 190, 70)}},
    // The credits and the finale.
    /* 44 */ {0x1E00, {Fade(Green, Fire)},
              {WaveA, Polar, Text(TextYouHaveBeenWatching, 5, 20), Text(TextHopelessIntro, 40, 60),
               Text(TextPlonkworthy, 50, 100), Text(TextByGrimwater, 50, 140)}},
    /* 45 */ {0x2000, {Morph(2, 3), Load(2), Visible(), CentreX(160), Distance(0), Periods(4200, 6500, 2300)},
              {WaveA, Polar}},
    /* 46 */ {0x2300, {Hidden()}, {WaveB, Elliptic}},
    /* 47 */ {0x2320, {Fade(Fire, Black)}, {WaveA, Elliptic}},
};
