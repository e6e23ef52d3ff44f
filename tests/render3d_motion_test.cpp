// Rotation and morphing: the two matrices, the per-step turn of positions, normals and morph
// increments, and the 255-step morph that stops short of its target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "render3d/render3d.h"
#include "test_support.h"

class Motion : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroState();
    BuildObjects();
    SetPeriods(1, 1, 1);
    std::memset(MorphDeltas, 0, ObjectVertices * sizeof(Vertex));
  }
  static void SetPeriods(int16_t p1, int16_t p2, int16_t p3) {
    Render3d.rotationPeriods[0] = p1;
    Render3d.rotationPeriods[1] = p2;
    Render3d.rotationPeriods[2] = p3;
    BuildRotation();
    BuildNormalRotation();
  }
};

// The period triples the timeline uses.
const int16_t ScenePeriods[][3] = {
    {500, 700, 300},   {600, 1200, 800}, {1200, 900, 450}, {1500, 3000, 3500}, {100, 300, 200},
    {50, 1, 1},        {1, 70, 1},       {1000, 2000, 1500}, {700, 300, 856},  {4200, 6500, 2300},
};

TEST_F(Motion, MatricesFromPeriods) {
  const double a = 2 * std::numbers::pi / 50, b = 2 * std::numbers::pi / 70;
  const struct {
    int16_t periods[3];
    double expected[9];
  } cases[] = {
      {{1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      // About y only: Ry maps (x, y, z) to (x cos a - z sin a, y, x sin a + z cos a).
      {{50, 1, 1}, {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}},
      // About x only: Rx maps it to (x, y cos b + z sin b, -y sin b + z cos b).
      {{1, 70, 1}, {1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b)}},
  };
  for (const auto& c : cases) {
    SetPeriods(c.periods[0], c.periods[1], c.periods[2]);
    for (int i = 0; i < 9; i++)
      EXPECT_NEAR(PositionMatrix->m[i], c.expected[i], 1e-6) << c.periods[0] << "," << c.periods[1] << " m" << i;
  }
}

TEST_F(Motion, NormalMatrixIsThePositionMatrixWithFourSignsFlipped) {
  const float flip[9] = {1, -1, -1, -1, 1, 1, -1, 1, 1};  // m01, m02, m10, m20
  for (const auto& periods : ScenePeriods) {
    SetPeriods(periods[0], periods[1], periods[2]);
    for (int i = 0; i < 9; i++)
      EXPECT_NEAR(NormalMatrix->m[i], flip[i] * PositionMatrix->m[i], 2e-6)
          << periods[0] << "," << periods[1] << "," << periods[2] << " m" << i;
  }
}

TEST_F(Motion, IdentityPeriodsKeepTheObjectStill) {
  LoadObject(3);
  for (int step = 0; step < 100; step++) RotateStep();
  for (int i = 0; i < ObjectVertices; i++) {
    const Vertex& v = WorkingObject[i];
    const Vertex& o = ObjectStore[3][i];
    EXPECT_NEAR(v.x, o.x, 1e-3);
    EXPECT_NEAR(v.y, o.y, 1e-3);
    EXPECT_NEAR(v.z, o.z, 1e-3);
    EXPECT_NEAR(v.nx, o.nx, 1e-3);
  }
}

TEST_F(Motion, NormalsStayAttachedToTheTurningSurface) {
  // Normals recomputed from the turned positions must match the turned normals, for every
  // period triple of the timeline: this is what the normal frame and its matrix are for.
  for (const auto& periods : ScenePeriods) {
    SetPeriods(periods[0], periods[1], periods[2]);
    LoadObject(0);
    for (int step = 0; step < 37; step++) RotateStep();
    Vertex recomputed[ObjectVertices];
    std::memcpy(recomputed, WorkingObject, sizeof recomputed);
    ComputeNormals(recomputed);
    for (int i = 0; i < ObjectVertices; i++) {
      EXPECT_NEAR(WorkingObject[i].nx, recomputed[i].nx, 0.05) << periods[0] << " vertex " << i;
      EXPECT_NEAR(WorkingObject[i].ny, recomputed[i].ny, 0.05) << periods[0] << " vertex " << i;
      EXPECT_NEAR(WorkingObject[i].nz, recomputed[i].nz, 0.05) << periods[0] << " vertex " << i;
    }
  }
}

TEST_F(Motion, MorphStopsOneStepShortOfItsTarget) {
  LoadObject(0);
  StartMorph(ObjectStore[0], ObjectStore[1]);
  EXPECT_EQ(Render3d.morphStepsLeft, 255);
  for (int step = 0; step < 300; step++) MorphStep();
  EXPECT_EQ(Render3d.morphStepsLeft, 0);
  for (int i = 0; i < ObjectVertices; i++) {
    const Vertex& v = WorkingObject[i];
    const Vertex& a = ObjectStore[0][i];
    const Vertex& b = ObjectStore[1][i];
    EXPECT_NEAR(v.x, a.x + 255.0 / 256 * (b.x - a.x), 2e-3) << i;
    EXPECT_NEAR(v.y, a.y + 255.0 / 256 * (b.y - a.y), 2e-3) << i;
    EXPECT_NEAR(v.z, a.z + 255.0 / 256 * (b.z - a.z), 2e-3) << i;
    // Normals and texture bytes stay those of the loaded object.
    EXPECT_EQ(std::memcmp(&v.nx, &a.nx, 3 * sizeof(float)), 0) << i;
    EXPECT_EQ(v.bumpU, a.bumpU) << i;
    EXPECT_EQ(v.bumpV, a.bumpV) << i;
  }
}

TEST_F(Motion, LoadDuringAMorphKeepsAddingTheIncrements) {
  StartMorph(ObjectStore[0], ObjectStore[1]);
  LoadObject(0);
  for (int step = 0; step < 10; step++) MorphStep();
  LoadObject(2);
  EXPECT_EQ(Render3d.morphStepsLeft, 245);
  MorphStep();
  for (int i = 0; i < ObjectVertices; i++) {
    EXPECT_EQ(WorkingObject[i].x, float(double(ObjectStore[2][i].x) + MorphDeltas[i].x)) << i;
    EXPECT_EQ(WorkingObject[i].y, float(double(ObjectStore[2][i].y) + MorphDeltas[i].y)) << i;
    EXPECT_EQ(WorkingObject[i].z, float(double(ObjectStore[2][i].z) + MorphDeltas[i].z)) << i;
  }
  // A new morph restarts the count whatever the old one was.
  StartMorph(WorkingObject, ObjectStore[4]);
  EXPECT_EQ(Render3d.morphStepsLeft, 255);
}

TEST_F(Motion, MorphFromTheTurnedObjectEndsAtTheTargetTurnedAlong) {
  // The increments turn with the object, so after n steps of (turn, morph) the shape is
  // R^n (W0 + n/256 (T - W0)): the target as if it had been loaded unturned at the start.
  SetPeriods(500, 700, 300);
  LoadObject(0);
  for (int step = 0; step < 40; step++) RotateStep();
  Vertex start[ObjectVertices];
  std::memcpy(start, WorkingObject, sizeof start);
  StartMorph(WorkingObject, ObjectStore[3]);
  for (int step = 0; step < 255; step++) {
    RotateStep();
    MorphStep();
  }
  const float* m = PositionMatrix->m;
  for (int i = 0; i < ObjectVertices; i++) {
    double p[3] = {start[i].x + 255.0 / 256 * (double(ObjectStore[3][i].x) - start[i].x),
                   start[i].y + 255.0 / 256 * (double(ObjectStore[3][i].y) - start[i].y),
                   start[i].z + 255.0 / 256 * (double(ObjectStore[3][i].z) - start[i].z)};
    for (int step = 0; step < 255; step++) {
      double q[3];
      for (int r = 0; r < 3; r++) q[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
      std::memcpy(p, q, sizeof p);
    }
    EXPECT_NEAR(WorkingObject[i].x, p[0], 0.01) << i;
    EXPECT_NEAR(WorkingObject[i].y, p[1], 0.01) << i;
    EXPECT_NEAR(WorkingObject[i].z, p[2], 0.01) << i;
  }
}

TEST_F(Motion, IdleMorphChangesNothing) {
  LoadObject(4);
  std::memset(MorphDeltas, 0x40, ObjectVertices * sizeof(Vertex));  // stale increments
  MorphStep();
  EXPECT_EQ(std::memcmp(WorkingObject, ObjectStore[4], ObjectVertices * sizeof(Vertex)), 0);
}
