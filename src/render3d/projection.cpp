#include "render3d/render3d.h"
void SortFaces() {}
void ProjectVertices() {}
void DrawObject() {}
