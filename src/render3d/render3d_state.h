// State of the 3D renderer: the face list and object store built at start-up, the working
// object turned and morphed per time step, the matrices, the projection words and the buffers
// of the face sort and the depth test. The timeline sets visibility, periods and projection.
#pragma once
#include <cstdint>

#include "data/lathe_profiles.h"

constexpr int ObjectRings = LatheRings;  // one ring of vertices for each pair of the profile
constexpr int ObjectSegments = 4;
constexpr int ObjectVertices = ObjectRings * ObjectSegments;  // 36
constexpr int ObjectFaces = 64;
constexpr int StoredObjects = LatheProfileCount;  // one object for each lathe profile

struct Vertex {
  float x, y, z;        // object space; y is the lathe axis
  float nx, ny, nz;     // normal of length 127, with y and z negated (the normal frame)
  int16_t screenX, screenY;
  uint8_t envU, envV;   // light-map column and row, from the rotated normal
  uint8_t bumpU, bumpV; // bump-table column and row, fixed when the object is built
};
static_assert(sizeof(Vertex) == 32);

struct Face {
  uint16_t a, b, c;
};
static_assert(sizeof(Face) == 6);

struct Matrix3 {
  float m[9];  // row-major, applied as v' = M v
};
static_assert(sizeof(Matrix3) == 36);

struct DrawOrderEntry {
  uint16_t key;   // depth key, sorted as unsigned
  uint16_t face;
};
static_assert(sizeof(DrawOrderEntry) == 4);

struct ProjectionWords {
  int16_t focal, distance, centreX, centreY;
};

extern Face* FaceList;                  // 64 faces shared by all objects
extern Vertex* ObjectStore[StoredObjects];
extern Vertex* WorkingObject;           // what FrameStep draws
extern Vertex* MorphDeltas;             // per-step position increments of a running morph
extern Matrix3* PositionMatrix;
extern Matrix3* NormalMatrix;
extern DrawOrderEntry* DrawOrder;       // 64 entries, near to far
extern DrawOrderEntry* SortScratch;     // the sort's second list
extern uint16_t* SortCounters;          // 256 bucket counters
extern int16_t* DepthBuffer;            // 320x200, 8.8 depths
constexpr int16_t DepthEmpty = 0x7FFF;  // the depth of a pixel nothing has been drawn on yet
// While DeferTexels is set (by DrawObject, on the AVX2 path), the span loop leaves at each pixel
// that passes the depth test its bump-table and light-map addresses here in place of a texel;
// the texels are then looked up once per covered pixel after the last face. Same layout as
// the depth buffer; only pixels covered in this frame are ever read.
constexpr int DeferredPixels = 320 * 200;
extern uint8_t DeferTexels;
extern uint16_t DeferredBump[DeferredPixels];
extern uint16_t DeferredLight[DeferredPixels];

extern double LatheAngleStep;           // 2 pi / 4, set with the face list

// Buffers of other subsystems that the renderer uses, handed over by the start-up once they are
// allocated: the frame being drawn (320x200 palette indices) and the tables the object's
// surface is lit with (the bump offsets, as two tables and as pairs in one word with u in the
// low byte, and the light map).
struct DrawingBuffers {
  uint8_t* frame = nullptr;
  const int8_t* bumpOffsetU = nullptr;
  const int8_t* bumpOffsetV = nullptr;
  const uint16_t* bumpOffsetPairs = nullptr;
  const uint8_t* lightMap = nullptr;
};
extern DrawingBuffers Drawing;

// The object's variables: set by the timeline, the morph counted down per time step.
struct Render3dState {
  int16_t rotationPeriods[3] = {};                // P1 about y, P2 about x, P3 about z
  uint16_t morphStepsLeft = 0;                    // steps of the running morph still to apply
  ProjectionWords projection = {1000, 0, 160, 100};
  uint8_t objectVisible = 1;
  uint8_t reserved = 0;
};
static_assert(sizeof(Render3dState) == 18);
extern Render3dState Render3d;

// Render3d back to its values at program start (the buffers stay allocated).
void ResetRender3dState();
