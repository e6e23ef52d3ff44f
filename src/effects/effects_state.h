// State of the 2D effects: the random generator, the maps built at start-up, the warp grid,
// the lookup tables, the fire and the scroll offsets. Start-up allocates the buffers; the
// effects fill them; the timeline sets the parameters; FrameStep advances the scroll offsets.
#pragma once
#include <cstdint>

constexpr int TextureSize = 256;  // textures are 256x256, both coordinates wrapping
constexpr int WarpGridColumns = 321;
constexpr int WarpGridRows = 201;
constexpr int FireColumns = 256;
constexpr int FireRows = 140;

// A warp grid point: two 8.8 texture coordinates, u (texture row) first.
struct WarpPoint {
  uint16_t u8, v8;
};
static_assert(sizeof(WarpPoint) == 4);

extern uint8_t* FrameBuffer;     // 320x200 palette indices: the picture of the frame being drawn

extern uint8_t* HeightMap;       // 256x256, GenerateHeightMap
extern uint8_t* Texture;         // 256x256, the height map halved
extern int8_t* BumpNoise;        // 65,536 values -8..7
extern int8_t* BumpOffsetU;      // 256x256 signed offsets, read by DrawTriangle
extern int8_t* BumpOffsetV;
extern uint8_t* LightMap;        // 256x256 (+2 unused bytes), read by DrawTriangle
// The two bump offsets of each cell side by side, U in the low byte and V in the high byte, so
// that DrawObject's AVX2 path reads both with one load; filled with the two tables.
extern uint16_t BumpOffsetPairs[65536];

extern WarpPoint* WarpGrid;      // 321x201 points, filled by the warps and ExpandWarpGrid
extern uint16_t* RingTable;      // 320x200 words: low byte u (angle), high byte v (radius)
extern uint16_t* TunnelTable;
extern uint8_t* FireBuffer;      // 256x140, seeded at row 129

// The effects' variables: the random generator (the precalculation and the fire draw from it),
// the parameters the timeline sets and the scroll offsets FrameStep advances.
struct EffectsState {
  const uint8_t* currentTexture = nullptr;       // the image the 2D effects sample; the Texture at start
  const uint16_t* currentLookupTable = nullptr;  // set by the timeline before the first lookup scene
  double warpParam1 = 0.0;                       // set by the timeline before a warp fill
  double warpParam2 = 0.0;
  uint16_t randomState = 0;                      // NextRandom's state, 0 at program start
  uint8_t scrollU = 0;                           // texture offsets, advanced by FrameStep per time step
  uint8_t scrollV = 0;
  int8_t scrollSpeedU = 0;                       // set by the timeline
  int8_t scrollSpeedV = 0;
  uint8_t reserved[2] = {};
};
static_assert(sizeof(EffectsState) == 2 * sizeof(void*) + 24);
extern EffectsState Effects;

// Effects back to its values at program start (the buffers stay allocated).
void ResetEffectsState();
