#include "render3d/render3d.h"
void DrawTriangle(const Vertex*, const Vertex*, const Vertex*) {}
