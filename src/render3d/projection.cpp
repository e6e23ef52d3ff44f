// Projection and face order: the near-to-far sort of the 64 faces, the projection of the
// vertices to the screen and to light-map coordinates, and DrawObject, which runs them and
// hands the faces to the rasteriser.
#include <cstdint>
#include <cstring>

#include "platform/cpu.h"
#if PLONK_AVX2_PATHS
#include <immintrin.h>
#endif

#include "platform/numbers.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d.h"

// One stable counting pass over the byte of the key at `shift`.
static void SortPass(const DrawOrderEntry* from, DrawOrderEntry* to, int shift) {
  std::memset(SortCounters, 0, 256 * sizeof(uint16_t));
  for (int i = 0; i < ObjectFaces; i++) SortCounters[(from[i].key >> shift) & 0xFF]++;
  uint16_t start = 0;
  for (int bucket = 0; bucket < 256; bucket++) {
    uint16_t count = SortCounters[bucket];
    SortCounters[bucket] = start;
    start = uint16_t(start + count);
  }
  for (int i = 0; i < ObjectFaces; i++) to[SortCounters[(from[i].key >> shift) & 0xFF]++] = from[i];
}

void SortFaces() {
  for (int f = 0; f < ObjectFaces; f++) {
    const Face& face = FaceList[f];
    double sum = double(WorkingObject[face.a].z) + WorkingObject[face.b].z + WorkingObject[face.c].z;
    // A key out of the 16-bit range becomes 0x8000, which sorts after every other key.
    DrawOrder[f] = {uint16_t(RoundToInt16(10.0 * sum + 30000.0)), uint16_t(f)};
  }
  SortPass(DrawOrder, SortScratch, 0);
  SortPass(SortScratch, DrawOrder, 8);
}

void ProjectVertices() {
  const ProjectionWords& p = Render3d.projection;
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& vertex = WorkingObject[i];
    double scale = double(p.focal) / (double(vertex.z) + p.focal + p.distance);
    vertex.screenX = RoundToInt16(vertex.x * scale + p.centreX);
    vertex.screenY = RoundToInt16(vertex.y * scale + p.centreY);
    // A normal along the viewing axis lands on the light map's centre, its brightest point.
    vertex.envU = uint8_t(RoundToInt16(vertex.nx) + 128);
    vertex.envV = uint8_t(RoundToInt16(vertex.ny) + 128);
  }
}

static void ClearDepthPortable() {
  for (int i = 0; i < ScreenBytes; i++) DepthBuffer[i] = DepthEmpty;
}

#if PLONK_AVX2_PATHS
// The same fill with 32-byte stores to whole 32-byte blocks (the buffer itself is aligned to 16).
PLONK_TARGET_AVX2 static void ClearDepthAvx2() {
  int16_t* depth = DepthBuffer;
  int i = 0;
  for (; i < ScreenBytes && reinterpret_cast<uintptr_t>(depth + i) % 32 != 0; i++) depth[i] = DepthEmpty;
  const __m256i empty = _mm256_set1_epi16(DepthEmpty);
  for (; i + 16 <= ScreenBytes; i += 16) _mm256_store_si256(reinterpret_cast<__m256i*>(depth + i), empty);
  for (; i < ScreenBytes; i++) depth[i] = DepthEmpty;
}
#endif

static void DrawFaces() {
  for (int i = 0; i < ObjectFaces; i++) {
    const Face& face = FaceList[DrawOrder[i].face];
    DrawTriangle(&WorkingObject[face.a], &WorkingObject[face.b], &WorkingObject[face.c]);
  }
}

void DrawObject() {
  if (Render3d.objectVisible == 0) return;
  SortFaces();
  ProjectVertices();
#if PLONK_AVX2_PATHS
  if (CpuAvx2) {
    // The depth test over all faces first, then one texel for each covered pixel: the texel of
    // the face whose write there came last, which is the one the frame would show.
    ClearDepthAvx2();
    DeferTexels = 1;
    DrawFaces();
    DeferTexels = 0;
    DrawDeferredTexelsAvx2();
    return;
  }
#endif
  ClearDepthPortable();
  DrawFaces();
}
