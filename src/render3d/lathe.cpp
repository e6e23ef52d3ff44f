// The lathe objects built at start-up: the face list shared by all objects, the lathe-turned
// positions, the smoothed vertex normals in the normal frame and the fixed bump coordinates.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "data/lathe_profiles.h"
#include "platform/numbers.h"
#include "render3d/render3d.h"

static int RingVertex(int ring, int segment) { return ring * ObjectSegments + segment; }

void BuildFaceList() {
  int face = 0;
  for (int band = 0; band < ObjectRings - 1; band++) {
    for (int segment = 0; segment < ObjectSegments; segment++) {
      int next = (segment + 1) % ObjectSegments;
      // Both halves of the quad share the diagonal from (band, segment) to (band + 1, next).
      FaceList[face++] = {uint16_t(RingVertex(band, segment)), uint16_t(RingVertex(band + 1, next)),
                          uint16_t(RingVertex(band + 1, segment))};
      FaceList[face++] = {uint16_t(RingVertex(band, segment)), uint16_t(RingVertex(band, next)),
                          uint16_t(RingVertex(band + 1, next))};
    }
  }
  LatheAngleStep = 2.0 * std::numbers::pi / ObjectSegments;
}

void GenerateLathe(const LatheProfile* profile, Vertex* vertices) {
  for (int ring = 0; ring < ObjectRings; ring++) {
    double height = profile->pairs[ring][0];
    double radius = profile->pairs[ring][1];
    double angle = 0.0;
    for (int segment = 0; segment < ObjectSegments; segment++) {
      Vertex& vertex = vertices[RingVertex(ring, segment)];
      // On purpose: cos and sin of the multiples of pi/2 are not exactly 0, so some nominally
      // zero coordinates are tiny; the angle is accumulated, not multiplied out.
      vertex.x = float(radius * std::cos(angle));
      vertex.y = float(height);
      vertex.z = float(radius * std::sin(angle));
      angle += LatheAngleStep;
    }
  }
  ComputeNormals(vertices);
}

void ComputeNormals(Vertex* vertices) {
  for (int i = 0; i < ObjectVertices; i++) vertices[i].nx = vertices[i].ny = vertices[i].nz = 0.0f;
  for (int f = 0; f < ObjectFaces; f++) {
    const Face& face = FaceList[f];
    const Vertex& p0 = vertices[face.a];
    const Vertex& p1 = vertices[face.b];
    const Vertex& p2 = vertices[face.c];
    double e1x = double(p1.x) - p0.x, e1y = double(p1.y) - p0.y, e1z = double(p1.z) - p0.z;
    double e2x = double(p2.x) - p0.x, e2y = double(p2.y) - p0.y, e2z = double(p2.z) - p0.z;
    // On purpose: e1 x e2 with its y and z negated. This is the normal frame that the normal
    // matrix is built for; the projection and the bump coordinates read normals in it.
    double nx = e1y * e2z - e2y * e1z;
    double ny = e1x * e2z - e2x * e1z;
    double nz = e1y * e2x - e2y * e1x;
    // Unnormalised, so larger faces weigh more; each sum is kept as a float in the record.
    for (uint16_t index : {face.a, face.b, face.c}) {
      Vertex& vertex = vertices[index];
      vertex.nx = float(vertex.nx + nx);
      vertex.ny = float(vertex.ny + ny);
      vertex.nz = float(vertex.nz + nz);
    }
  }
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& vertex = vertices[i];
    double nx = vertex.nx, ny = vertex.ny, nz = vertex.nz;
    double lengthSquared = nx * nx + ny * ny + nz * nz;
    // A vertex that only touches faces of zero area has no direction; it keeps the zero
    // normal instead of turning into NaN. None of the built-in profiles has such a vertex.
    if (lengthSquared == 0.0) continue;
    double scale = 127.0 / std::sqrt(lengthSquared);
    vertex.nx = float(nx * scale);
    vertex.ny = float(ny * scale);
    vertex.nz = float(nz * scale);
  }
}

void SetBumpCoordinates(Vertex* vertices) {
  for (int i = 0; i < ObjectVertices; i++) {
    vertices[i].bumpU = uint8_t(RoundToInt16(vertices[i].nx) + 128);
    vertices[i].bumpV = uint8_t(RoundToInt16(vertices[i].ny) + 128);
  }
}

void BuildObjectStore() {
  for (int object = 0; object < StoredObjects; object++) {
    GenerateLathe(&LatheProfiles[object], ObjectStore[object]);
    SetBumpCoordinates(ObjectStore[object]);
  }
}

void BuildObjects() {
  BuildFaceList();
  BuildObjectStore();
}
