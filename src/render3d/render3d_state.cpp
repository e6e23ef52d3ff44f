// The 3D renderer's program-wide state and its initial values.
#include "render3d/render3d_state.h"

Face* FaceList = nullptr;
Vertex* ObjectStore[StoredObjects] = {};
Vertex* WorkingObject = nullptr;
Vertex* MorphDeltas = nullptr;
Matrix3* PositionMatrix = nullptr;
Matrix3* NormalMatrix = nullptr;
DrawOrderEntry* DrawOrder = nullptr;
DrawOrderEntry* SortScratch = nullptr;
uint16_t* SortCounters = nullptr;
int16_t* DepthBuffer = nullptr;
uint8_t DeferTexels = 0;
alignas(32) uint16_t DeferredBump[DeferredPixels];
alignas(32) uint16_t DeferredLight[DeferredPixels];
double LatheAngleStep = 0.0;
Render3dState Render3d;
DrawingBuffers Drawing;

void ResetRender3dState() { Render3d = Render3dState{}; }
