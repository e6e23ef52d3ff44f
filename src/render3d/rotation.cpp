// Rotation and morphing of the working object: the two matrices built from the rotation
// periods, loading an object from the store, and the per-time-step turn and morph.
#include <cmath>
#include <cstring>
#include <numbers>

#include "render3d/render3d.h"

constexpr double FullTurn = 2.0 * std::numbers::pi;

// Rz(a3) Rx(a2) Ry(a1): the sines and cosines are rounded to floats before they are combined,
// each element is formed in double and stored as a float.
static void BuildMatrix(double a1, double a2, double a3, Matrix3* matrix) {
  double s1 = float(std::sin(a1)), c1 = float(std::cos(a1));
  double s2 = float(std::sin(a2)), c2 = float(std::cos(a2));
  double s3 = float(std::sin(a3)), c3 = float(std::cos(a3));
  float* m = matrix->m;
  m[0] = float(s1 * s2 * s3 + c1 * c3);
  m[1] = float(c2 * s3);
  m[2] = float(c1 * s2 * s3 - c3 * s1);
  m[3] = float(c3 * s1 * s2 - c1 * s3);
  m[4] = float(c2 * c3);
  m[5] = float(c1 * c3 * s2 + s1 * s3);
  m[6] = float(c2 * s1);
  m[7] = float(-s2);
  m[8] = float(c1 * c2);
}

void BuildRotation() {
  BuildMatrix(FullTurn / Render3d.rotationPeriods[0], FullTurn / Render3d.rotationPeriods[1],
              FullTurn / Render3d.rotationPeriods[2], PositionMatrix);
}

void BuildNormalRotation() {
  // On purpose: the first and third angles reversed. In the normal frame (y and z negated)
  // this equals the position matrix with m01, m02, m10 and m20 negated.
  BuildMatrix(FullTurn * (1.0 - 1.0 / Render3d.rotationPeriods[0]), FullTurn / Render3d.rotationPeriods[1],
              FullTurn * (1.0 - 1.0 / Render3d.rotationPeriods[2]), NormalMatrix);
}

void LoadObject(int object) {
  std::memcpy(WorkingObject, ObjectStore[object], ObjectVertices * sizeof(Vertex));
}

void StartMorph(const Vertex* source, const Vertex* target) {
  for (int i = 0; i < ObjectVertices; i++) {
    MorphDeltas[i].x = float((double(target[i].x) - source[i].x) / 256.0);
    MorphDeltas[i].y = float((double(target[i].y) - source[i].y) / 256.0);
    MorphDeltas[i].z = float((double(target[i].z) - source[i].z) / 256.0);
  }
  // On purpose: 255 steps of 1/256, so a finished morph stops 1/256 short of its target.
  Render3d.morphStepsLeft = 255;
}

// A matrix's floats widened to double once (exactly) for a step's many products: the stores to
// the vertex floats can then not be taken to change it.
struct WideMatrix {
  double m[9];
};

static WideMatrix Widen(const Matrix3& matrix) {
  WideMatrix wide;
  for (int i = 0; i < 9; i++) wide.m[i] = matrix.m[i];
  return wide;
}

// v = M v, all three components from the old ones.
static void Apply(const WideMatrix& matrix, float& x, float& y, float& z) {
  const double* m = matrix.m;
  double ox = x, oy = y, oz = z;
  x = float(m[0] * ox + m[1] * oy + m[2] * oz);
  y = float(m[3] * ox + m[4] * oy + m[5] * oz);
  z = float(m[6] * ox + m[7] * oy + m[8] * oz);
}

void RotateStep() {
  const WideMatrix position = Widen(*PositionMatrix), normal = Widen(*NormalMatrix);
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& vertex = WorkingObject[i];
    Apply(position, vertex.x, vertex.y, vertex.z);
  }
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& vertex = WorkingObject[i];
    Apply(normal, vertex.nx, vertex.ny, vertex.nz);
  }
  // The increments turn with the object, so a running morph moves in the turning frame.
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& delta = MorphDeltas[i];
    Apply(position, delta.x, delta.y, delta.z);
  }
}

void MorphStep() {
  if (Render3d.morphStepsLeft == 0) return;
  Render3d.morphStepsLeft--;
  // Only the positions move: normals and texture bytes stay those of the last loaded object.
  for (int i = 0; i < ObjectVertices; i++) {
    Vertex& vertex = WorkingObject[i];
    const Vertex& delta = MorphDeltas[i];
    vertex.x = float(double(vertex.x) + delta.x);
    vertex.y = float(double(vertex.y) + delta.y);
    vertex.z = float(double(vertex.z) + delta.z);
  }
}
