#include "render3d/render3d.h"
void BuildRotation() {}
void BuildNormalRotation() {}
void LoadObject(int) {}
void StartMorph(const Vertex*, const Vertex*) {}
void RotateStep() {}
void MorphStep() {}
