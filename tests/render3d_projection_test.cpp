// Projection and face order: the depth keys and their stable two-pass sort, the screen and
// light-map coordinates of the vertices, and DrawObject's visibility switch.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effects_state.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "test_support.h"

class Projection : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroState();
    BuildObjects();
    LoadObject(0);
  }
  // Every vertex at depth z, then the given vertices at their own depths.
  static void SetDepths(float z) {
    for (int i = 0; i < ObjectVertices; i++) WorkingObject[i].z = z;
  }
};

TEST_F(Projection, EqualKeysKeepFaceOrder) {
  SetDepths(0.0f);
  SortFaces();
  for (int i = 0; i < ObjectFaces; i++) {
    EXPECT_EQ(DrawOrder[i].key, 30000);
    EXPECT_EQ(DrawOrder[i].face, i);
  }
}

TEST_F(Projection, KeysSortNearToFarAndOutOfRangeKeysLast) {
  // Vertex 20 brought near gives its six faces key 29500; vertex 5 pushed back to 300 gives
  // its six faces a key above 32767, stored as 0x8000 and sorted after every other key.
  SetDepths(0.0f);
  WorkingObject[20].z = -50.0f;
  WorkingObject[5].z = 300.0f;
  SortFaces();
  const int nearFaces[] = {32, 38, 39, 40, 41, 47};
  const int farFaces[] = {0, 1, 2, 9, 10, 11};
  int expected[ObjectFaces], n = 0;
  for (int f : nearFaces) expected[n++] = f;
  for (int f = 0; f < ObjectFaces; f++) {
    bool listed = false;
    for (int g : nearFaces) listed = listed || g == f;
    for (int g : farFaces) listed = listed || g == f;
    if (!listed) expected[n++] = f;
  }
  for (int f : farFaces) expected[n++] = f;
  ASSERT_EQ(n, ObjectFaces);
  for (int i = 0; i < ObjectFaces; i++) {
    EXPECT_EQ(DrawOrder[i].face, expected[i]) << "position " << i;
    uint16_t key = i < 6 ? 29500 : i < 58 ? 30000 : 0x8000;
    EXPECT_EQ(DrawOrder[i].key, key) << "position " << i;
  }
}

TEST_F(Projection, KeysRoundToNearestEven) {
  const struct {
    float za, zb, zc;
    uint16_t key;
  } cases[] = {
      {0.25f, 0.0f, 0.0f, 30002},     // 30002.5 rounds to even
      {0.75f, 0.0f, 0.0f, 30008},     // 30007.5 rounds to even
      {-0.25f, 0.0f, 0.0f, 29998},    // 29997.5 rounds to even
      {0.35f, 0.0f, 0.0f, 30003},     // the float nearest 0.35 lies just below it
      {92.0f, 92.0f, 92.0f, 32760},   // the largest objects' far side still fits
      {93.0f, 92.0f, 92.0f, 0x8000},  // 32770 does not
      {-300.0f, -300.0f, -300.0f, 21000},
  };
  for (const auto& c : cases) {
    const Face& face = FaceList[9];
    WorkingObject[face.a].z = c.za;
    WorkingObject[face.b].z = c.zb;
    WorkingObject[face.c].z = c.zc;
    SortFaces();
    for (int i = 0; i < ObjectFaces; i++) {
      if (DrawOrder[i].face == 9) {
        EXPECT_EQ(DrawOrder[i].key, c.key) << c.za;
      }
    }
  }
}

TEST_F(Projection, ScreenAndLightMapCoordinates) {
  const struct {
    int16_t distance, centreX, centreY;
    float x, y, z, nx, ny, nz;
    int16_t screenX, screenY;
    uint8_t envU, envV;
  } cases[] = {
      // The origin lands on the centre for any distance.
      {0, 160, 100, 0, 0, 0, 0, 0, 127, 160, 100, 128, 128},
      {2000, 100, 50, 0, 0, 0, 0, 0, -127, 100, 50, 128, 128},
      {-500, 140, 80, 0, 0, 0, 127, 0, 0, 140, 80, 255, 128},
      {7500, 50, 100, 0, 0, 0, -127, 0, 0, 50, 100, 1, 128},
      {-200, 270, 100, 0, 0, 0, 0, 127, 0, 270, 100, 128, 255},
      {1000, 120, 60, 0, 0, 0, 0, -127, 0, 120, 60, 128, 1},
      // One pixel per unit at distance 0; y grows downwards; -500 doubles, 2000 a third.
      {0, 160, 100, 50, -30, 0, 0, 0, 127, 210, 70, 128, 128},
      {-500, 160, 100, 50, -30, 0, 0, 0, 127, 260, 40, 128, 128},
      {2000, 160, 100, 90, 30, 0, 0, 0, 127, 190, 110, 128, 128},
      // Nearer points spread: z = -500 at distance 0 doubles; halves round to even.
      {0, 160, 100, 10.25f, 0.75f, -500, 0, 0, 127, 180, 102, 128, 128},
      {0, 160, 100, 0.25f, -0.25f, 0, 0, 0, 127, 160, 100, 128, 128},
      {0, 161, 101, 0.5f, 0.5f, 0, 0, 0, 127, 162, 102, 128, 128},
      {0, 160, 100, 0, 0, 0, 89.5f, -89.5f, 0, 160, 100, 218, 38},
  };
  for (const auto& c : cases) {
    Render3d.projection.distance = c.distance;
    Render3d.projection.centreX = c.centreX;
    Render3d.projection.centreY = c.centreY;
    Vertex& v = WorkingObject[7];
    v.x = c.x, v.y = c.y, v.z = c.z, v.nx = c.nx, v.ny = c.ny, v.nz = c.nz;
    ProjectVertices();
    EXPECT_EQ(v.screenX, c.screenX) << c.distance << " " << c.x << "," << c.y;
    EXPECT_EQ(v.screenY, c.screenY) << c.distance << " " << c.x << "," << c.y;
    EXPECT_EQ(v.envU, c.envU) << c.nx << "," << c.ny;
    EXPECT_EQ(v.envV, c.envV) << c.nx << "," << c.ny;
  }
}

TEST_F(Projection, HiddenObjectTouchesNothing) {
  Render3d.objectVisible = 0;
  std::memset(DepthBuffer, 0x11, ScreenBytes * sizeof(int16_t));
  std::memset(FrameBuffer, 0x22, ScreenBytes);
  uint8_t before[ObjectVertices * sizeof(Vertex)];
  std::memcpy(before, WorkingObject, sizeof before);
  DrawObject();
  EXPECT_EQ(std::memcmp(before, WorkingObject, sizeof before), 0);
  for (int i = 0; i < ScreenBytes; i++) {
    ASSERT_EQ(DepthBuffer[i], 0x1111) << i;
    ASSERT_EQ(FrameBuffer[i], 0x22) << i;
  }
}

TEST_F(Projection, VisibleObjectClearsTheDepthBufferAndDrawsNearest) {
  // A light map that shows the light-map column, no bump offsets: the pixel at the centre
  // shows the nearest surface, and everything not covered keeps depth 0x7FFF.
  for (int k = 0; k < 65536; k++) LightMap[k] = uint8_t(k & 0xFF);
  std::memset(BumpOffsetU, 0, 65536);
  std::memset(BumpOffsetV, 0, 65536);
  std::memset(DepthBuffer, 0, ScreenBytes * sizeof(int16_t));
  std::memset(FrameBuffer, 7, ScreenBytes);
  DrawObject();
  EXPECT_EQ(DepthBuffer[0], 0x7FFF);
  EXPECT_EQ(FrameBuffer[0], 7);
  EXPECT_EQ(DepthBuffer[ScreenBytes - 1], 0x7FFF);
  // Object 0 seen along z: on row 90 (y = -10) the near side of band 2 (radius 75 there)
  // must have won over the far side at z = +75.
  int16_t depth8 = DepthBuffer[90 * ScreenWidth + 160];
  EXPECT_GT(depth8, -80 * 256);
  EXPECT_LT(depth8, -70 * 256);
  EXPECT_NE(FrameBuffer[90 * ScreenWidth + 160], 7);
  // Everything drawn lies within the object's outline: radius 100, heights -30..90.
  for (int y = 0; y < ScreenHeight; y++) {
    for (int x = 0; x < ScreenWidth; x++) {
      if (DepthBuffer[y * ScreenWidth + x] == 0x7FFF) continue;
      EXPECT_TRUE(x >= 60 && x <= 260 && y >= 70 && y <= 190) << x << "," << y;
    }
  }
}
