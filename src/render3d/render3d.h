// The 3D renderer's operations.
#pragma once
#include "render3d/render3d_state.h"

// Lathe objects, built at start-up: BuildObjects = BuildFaceList, then BuildObjectStore.
void BuildFaceList();
void GenerateLathe(const LatheProfile* profile, Vertex* vertices);
void ComputeNormals(Vertex* vertices);
void SetBumpCoordinates(Vertex* vertices);
void BuildObjectStore();  // GenerateLathe and SetBumpCoordinates for objects 0..4
void BuildObjects();

// Rotation and morphing, once per time step.
void BuildRotation();
void BuildNormalRotation();
void LoadObject(int object);
void StartMorph(const Vertex* source, const Vertex* target);
void RotateStep();
void MorphStep();

// Projection, face order and drawing.
void SortFaces();
void ProjectVertices();
void DrawObject();
void DrawTriangle(const Vertex* a, const Vertex* b, const Vertex* c);
