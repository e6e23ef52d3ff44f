// The lathe objects: the shared face list, the turned positions, the normals in the normal
// frame and the bump coordinates of the five built-in objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "data/lathe_profiles.h"
#include "render3d/render3d.h"
#include "test_support.h"

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroState();
    BuildObjects();
  }
};

TEST_F(Objects, FaceListOrderAndShape) {
  const struct {
    int face;
    Face expected;
  } cases[] = {
      {0, {0, 5, 4}},   {1, {0, 1, 5}},   {2, {1, 6, 5}},     // first faces
      {6, {3, 4, 7}},   {7, {3, 0, 4}},                       // band 0's last quad wraps round
      {8, {4, 9, 8}},   {62, {31, 32, 35}}, {63, {31, 28, 32}},  // band 1 starts, band 7 ends
  };
  for (const auto& c : cases) {
    const Face& face = FaceList[c.face];
    EXPECT_EQ(face.a, c.expected.a) << "face " << c.face;
    EXPECT_EQ(face.b, c.expected.b) << "face " << c.face;
    EXPECT_EQ(face.c, c.expected.c) << "face " << c.face;
  }
  // Both halves of every quad share the diagonal from V(b, k) to V(b + 1, next(k)).
  for (int quad = 0; quad < 32; quad++) {
    EXPECT_EQ(FaceList[2 * quad].a, FaceList[2 * quad + 1].a) << "quad " << quad;
    EXPECT_EQ(FaceList[2 * quad].b, FaceList[2 * quad + 1].c) << "quad " << quad;
  }
  EXPECT_EQ(LatheAngleStep, std::numbers::pi / 2);
}

TEST_F(Objects, PositionsFollowTheProfiles) {
  for (int object = 0; object < StoredObjects; object++) {
    for (int ring = 0; ring < ObjectRings; ring++) {
      float height = LatheProfiles[object].pairs[ring][0];
      float radius = LatheProfiles[object].pairs[ring][1];
      const Vertex* v = &ObjectStore[object][4 * ring];
      // Segment 0 lies on the +x axis; the others are a quarter turn apart.
      EXPECT_EQ(v[0].x, radius) << object << "/" << ring;
      EXPECT_EQ(v[0].z, 0.0f) << object << "/" << ring;
      EXPECT_NEAR(v[1].z, radius, 1e-4) << object << "/" << ring;
      EXPECT_NEAR(v[2].x, -radius, 1e-4) << object << "/" << ring;
      EXPECT_NEAR(v[3].z, -radius, 1e-4) << object << "/" << ring;
      for (int k = 0; k < 4; k++) {
        EXPECT_EQ(v[k].y, height) << object << "/" << ring << "/" << k;
        double length = std::sqrt(double(v[k].x) * v[k].x + double(v[k].y) * v[k].y +
                                  double(v[k].z) * v[k].z);
        EXPECT_LT(length, 103.0) << object << "/" << ring << "/" << k;
      }
    }
    // The quarter-turn sines are not exactly 0: nominal zeros come out tiny, not zero.
    EXPECT_NE(ObjectStore[object][4 * 3 + 1].x, 0.0f) << object;
  }
}

TEST_F(Objects, NormalsHaveLength127AndBumpBytesAreNeverZero) {
  for (int object = 0; object < StoredObjects; object++) {
    for (int i = 0; i < ObjectVertices; i++) {
      const Vertex& v = ObjectStore[object][i];
      double length = std::sqrt(double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz);
      EXPECT_NEAR(length, 127.0, 1e-3) << object << "/" << i;
      EXPECT_NE(v.bumpU, 0) << object << "/" << i;
      EXPECT_NE(v.bumpV, 0) << object << "/" << i;
      EXPECT_EQ(v.bumpU, uint8_t(std::nearbyint(v.nx) + 128)) << object << "/" << i;
      EXPECT_EQ(v.bumpV, uint8_t(std::nearbyint(v.ny) + 128)) << object << "/" << i;
      // Start-up leaves the projected fields as the zero-filled buffer had them.
      EXPECT_EQ(v.screenX | v.screenY | v.envU | v.envV, 0) << object << "/" << i;
    }
  }
}

TEST_F(Objects, NormalsAreInTheNormalFrame) {
  const struct {
    int object, vertex;
    float nx, ny, nz;
  } cases[] = {
      // Object 0's flat ring (rings 3 to 6 at height 0): rings 4 and 5 lie wholly in the plane.
      {0, 16, 0, 127, 0}, {0, 19, 0, 127, 0}, {0, 20, 0, 127, 0}, {0, 23, 0, 127, 0},
      // Object 1's poles: the lower one points along -y of the frame, the upper along +y.
      {1, 0, 0, -127, 0}, {1, 35, 0, 127, 0},
  };
  for (const auto& c : cases) {
    const Vertex& v = ObjectStore[c.object][c.vertex];
    EXPECT_NEAR(v.nx, c.nx, 1e-4) << c.object << "/" << c.vertex;
    EXPECT_NEAR(v.ny, c.ny, 1e-4) << c.object << "/" << c.vertex;
    EXPECT_NEAR(v.nz, c.nz, 1e-4) << c.object << "/" << c.vertex;
  }
  // The face list winds the faces so that e1 x e2 points into the body; the frame keeps x as
  // it is, so a vertex on the outside of object 0's ring 7, on the +x axis, points along -x.
  const Vertex& side = ObjectStore[0][28];
  EXPECT_LT(side.nx, -120.0f);
  for (int ring : {4, 5}) {
    for (int k = 0; k < 4; k++) EXPECT_EQ(ObjectStore[0][4 * ring + k].bumpV, 255) << ring;
  }
  for (int k = 0; k < 4; k++) EXPECT_EQ(ObjectStore[1][32 + k].bumpV, 255);
}

TEST_F(Objects, PoleFacesOfZeroAreaStayInTheList) {
  // Band 0 of object 0 starts at a pole: the second half of each quad has two coincident
  // corners and adds nothing to the normals, yet it is still listed.
  for (int k = 0; k < 4; k++) {
    const Face& face = FaceList[2 * k + 1];
    const Vertex& p = ObjectStore[0][face.a];
    const Vertex& q = ObjectStore[0][face.b];
    EXPECT_LT(face.a, 4);
    EXPECT_LT(face.b, 4);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_NEAR(p.z, q.z, 1e-12);
  }
}

TEST_F(Objects, BuildingIsRepeatable) {
  uint8_t first[StoredObjects][ObjectVertices * sizeof(Vertex)];
  for (int object = 0; object < StoredObjects; object++)
    std::memcpy(first[object], ObjectStore[object], sizeof first[object]);
  BuildObjects();
  for (int object = 0; object < StoredObjects; object++)
    EXPECT_EQ(std::memcmp(first[object], ObjectStore[object], sizeof first[object]), 0) << object;
}

TEST_F(Objects, AVertexWithoutAreaKeepsAZeroNormal) {
  // A profile of radius 0 everywhere: every face has zero area. The normals stay zero
  // instead of turning into NaN, and the bump bytes then address the table's centre.
  LatheProfile line = {};
  for (int ring = 0; ring < ObjectRings; ring++) line.pairs[ring][0] = int16_t(10 * ring);
  Vertex vertices[ObjectVertices] = {};
  GenerateLathe(&line, vertices);
  SetBumpCoordinates(vertices);
  for (const Vertex& v : vertices) {
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.bumpU, 128);
    EXPECT_EQ(v.bumpV, 128);
  }
}
