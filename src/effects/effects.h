// The 2D effects: generator and maps, grid warps, lookup tables, lettering and fire.
#pragma once
#include <cstdint>

// Generator and maps, built at start-up.
uint16_t NextRandom();
void GenerateHeightMap();
void SubdivideRow(uint8_t a, uint8_t b);
void SubdivideColumn(uint8_t a, uint8_t b);
void SubdivideSquare(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
void FillTexture();  // Texture = HeightMap halved
void BuildSurfaceTables();

// Grid warps: each fill writes the coarse points; RenderWarp interpolates and samples.
void WarpPolar();
void WarpWaves();
void WarpElliptic();
void WarpDiagonal();
void ExpandWarpGrid();
void RenderWarp();

// Per-pixel lookup tables.
void BuildLookupTables();
void RenderLookup();
void RenderLookupMirrored();

// Lettering: 8x16 glyphs doubled to 16x32, drawn in colour 1, pen advancing 14 pixels.
void DrawText(const char* text, int x, int y, uint8_t* image);

// Fire.
void SeedFire();
void SpreadFire();
void WarmUpFire();  // clear, then 256 x (SeedFire, SpreadFire)
