// DrawSpans: the rasteriser's row loop. Per pixel it adds five gradients, makes the strict
// depth test and, only for a nearer pixel, reads two bump offsets and one light-map texel.
#include "effects/effects_state.h"
#include "platform/platform.h"
#include "render3d/raster.h"
#include "render3d/render3d_state.h"

void DrawSpans(TriangleEdges& edges, int rows) {
  const uint32_t gradientDepth = uint32_t(edges.gradient8[SpanDepth]);
  const uint32_t gradientEnvU = uint32_t(edges.gradient8[SpanEnvU]);
  const uint32_t gradientEnvV = uint32_t(edges.gradient8[SpanEnvV]);
  const uint32_t gradientBumpU = uint32_t(edges.gradient8[SpanBumpU]);
  const uint32_t gradientBumpV = uint32_t(edges.gradient8[SpanBumpV]);
  const uint8_t* lightMap = LightMap;
  const int8_t* bumpOffsetU = BumpOffsetU;
  const int8_t* bumpOffsetV = BumpOffsetV;
  for (; rows > 0; rows--) {
    int32_t left = edges.leftX16 >> FixedShift16;
    int32_t right = edges.rightX16 >> FixedShift16;
    if (right >= ScreenWidth) right = ScreenWidth - 1;
    // Running 8.8 values, kept as register bits: only their low 16 bits are ever read.
    uint32_t depth8 = uint32_t(edges.value16[SpanDepth] >> FixedShift8);
    uint32_t envU8 = uint32_t(edges.value16[SpanEnvU] >> FixedShift8);
    uint32_t envV8 = uint32_t(edges.value16[SpanEnvV] >> FixedShift8);
    uint32_t bumpU8 = uint32_t(edges.value16[SpanBumpU] >> FixedShift8);
    uint32_t bumpV8 = uint32_t(edges.value16[SpanBumpV] >> FixedShift8);
    if (left < 0) {
      uint32_t clipped = uint32_t(-left);
      depth8 += clipped * gradientDepth;
      envU8 += clipped * gradientEnvU;
      envV8 += clipped * gradientEnvV;
      bumpU8 += clipped * gradientBumpU;
      bumpV8 += clipped * gradientBumpV;
      left = 0;
    }
    // A span whose ends fall on the same pixel is not drawn.
    if (right - left > 0) {
      int16_t* depthRow = DepthBuffer + edges.rowOffset;
      uint8_t* frameRow = FrameBuffer + edges.rowOffset;
      for (int32_t x = left; x <= right; x++) {
        // The gradients are added before each pixel, the first one included.
        depth8 += gradientDepth;
        envU8 += gradientEnvU;
        envV8 += gradientEnvV;
        bumpU8 += gradientBumpU;
        bumpV8 += gradientBumpV;
        int16_t depth = int16_t(depth8);
        if (depthRow[x] <= depth) continue;  // strict: equal depth keeps the older pixel
        depthRow[x] = depth;
        uint32_t bump = (bumpV8 & 0xFF00) | ((bumpU8 >> FixedShift8) & 0xFF);
        uint32_t u = ((envU8 >> FixedShift8) + uint32_t(bumpOffsetU[bump])) & 0xFF;
        uint32_t v = ((envV8 >> FixedShift8) + uint32_t(bumpOffsetV[bump])) & 0xFF;
        frameRow[x] = lightMap[v << 8 | u];
      }
    }
    edges.leftX16 = Add32(edges.leftX16, edges.leftSlope16);
    edges.rightX16 = Add32(edges.rightX16, edges.rightSlope16);
    for (int i = 0; i < SpanValueCount; i++)
      edges.value16[i] = Add32(edges.value16[i], edges.valueSlope16[i]);
    edges.rowOffset += ScreenWidth;
  }
}
