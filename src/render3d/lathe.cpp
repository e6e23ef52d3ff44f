#include "render3d/render3d.h"
void BuildFaceList() {}
void GenerateLathe(const LatheProfile*, Vertex*) {}
void ComputeNormals(Vertex*) {}
void SetBumpCoordinates(Vertex*) {}
void BuildObjectStore() {}
void BuildObjects() {
  BuildFaceList();
  BuildObjectStore();
}
