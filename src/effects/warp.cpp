// The grid warps: four closed formulas filling the coarse points (every eighth column and row)
// of the WarpGrid, ExpandWarpGrid interpolating them to every pixel, and RenderWarp sampling.
#include <cmath>
#include <numbers>

#include "effects/effects.h"
#include "effects/effects_state.h"
#include "platform/numbers.h"
#include "platform/platform.h"

constexpr int CoarseStepShift = 3;  // coarse points every 8 pixels
constexpr int CoarseStep = 1 << CoarseStepShift;
constexpr int CoarseColumns = ScreenWidth / CoarseStep + 1;  // 41
constexpr int CoarseRows = ScreenHeight / CoarseStep + 1;    // 26
constexpr int CentreX = ScreenWidth / 2;
constexpr int CentreY = ScreenHeight / 2;
constexpr double Pi = std::numbers::pi;

// A formula value becomes an 8.8 coordinate with a zero fraction; out of range or undefined
// values give -32768, whose low byte is 0.
static uint16_t ToCoordinate8(double value) {
  return uint16_t(uint16_t(RoundToInt16(value)) << 8);
}

static WarpPoint& CoarsePoint(int column, int row) {
  return WarpGrid[row * CoarseStep * WarpGridColumns + column * CoarseStep];
}

static double OffsetX(int column) { return double(column * CoarseStep - CentreX); }
static double OffsetY(int row) { return double(row * CoarseStep - CentreY); }

void WarpPolar() {
  const double p = WarpParam1;
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = 0; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      double r = std::sqrt(x * x + y * y);
      double a = std::atan2(x, y);
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(128.0 * a / Pi);
      point.v8 = ToCoordinate8(r + 128.0 * std::sin(p * a));
    }
  }
}

void WarpWaves() {
  const double p = WarpParam1, q = WarpParam2;
  // The sine depends on the column only and the cosine on the row only; each is evaluated
  // once per column or row and then summed in the formula's order.
  double across[CoarseColumns];
  double down[CoarseRows];
  for (int column = 0; column < CoarseColumns; column++)
    across[column] = std::sin(q * OffsetX(column) / 32.0);
  for (int row = 0; row < CoarseRows; row++)
    down[row] = std::cos(OffsetY(row) / (64.0 * p));  // P = 0: cos of an infinity, NaN, u = 0
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = 0; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(128.0 * (across[column] + down[row]));
      point.v8 = ToCoordinate8(std::sqrt(x * x + y * y));
    }
  }
}

void WarpElliptic() {
  const double p = WarpParam1;
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = 0; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      double px = p * x;
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(p * std::sqrt(px * px + y * y));
      point.v8 = ToCoordinate8(128.0 * std::sin(p * std::atan2(x, p * y)));
    }
  }
}

void WarpDiagonal() {
  const double p = WarpParam1;
  double across[CoarseColumns];
  double down[CoarseRows];
  for (int column = 0; column < CoarseColumns; column++)
    across[column] = 128.0 * std::sin(OffsetX(column) / 128.0);
  for (int row = 0; row < CoarseRows; row++) down[row] = std::cos(OffsetY(row) / 128.0);
  for (int row = 0; row < CoarseRows; row++) {
    double y = OffsetY(row);
    for (int column = 0; column < CoarseColumns; column++) {
      double x = OffsetX(column);
      WarpPoint& point = CoarsePoint(column, row);
      point.u8 = ToCoordinate8(across[column] * down[row]);
      point.v8 = ToCoordinate8(std::fabs(x + y + p));
    }
  }
}

// The 7 values between two coarse values: the step is the difference read as signed (the
// shorter way round the texture), floored to an eighth; the losses stop at the next coarse value.
static uint16_t Step(uint16_t from, uint16_t to) {
  return uint16_t(int16_t(uint16_t(to - from)) >> CoarseStepShift);
}

// Fills the seven points after `first`, `stride` points apart, up to the coarse point 8 strides on.
static void Interpolate(WarpPoint* first, int stride) {
  const WarpPoint start = first[0], end = first[CoarseStep * stride];
  const uint16_t stepU = Step(start.u8, end.u8), stepV = Step(start.v8, end.v8);
  for (int k = 1; k < CoarseStep; k++) {
    first[k * stride].u8 = uint16_t(start.u8 + k * stepU);
    first[k * stride].v8 = uint16_t(start.v8 + k * stepV);
  }
}

void ExpandWarpGrid() {
  for (int column = 0; column < WarpGridColumns; column += CoarseStep)
    for (int row = 0; row < ScreenHeight; row += CoarseStep)
      Interpolate(WarpGrid + row * WarpGridColumns + column, WarpGridColumns);
  for (int row = 0; row < ScreenHeight; row++)
    for (int column = 0; column < ScreenWidth; column += CoarseStep)
      Interpolate(WarpGrid + row * WarpGridColumns + column, 1);
}

void RenderWarp() {
  ExpandWarpGrid();
  const uint8_t scrollU = ScrollU, scrollV = ScrollV;
  for (int row = 0; row < ScreenHeight; row++) {
    const WarpPoint* point = WarpGrid + row * WarpGridColumns;
    uint8_t* pixel = FrameBuffer + row * ScreenWidth;
    for (int column = 0; column < ScreenWidth; column++) {
      uint8_t textureRow = uint8_t((point[column].u8 >> 8) + scrollU);
      uint8_t textureColumn = uint8_t((point[column].v8 >> 8) + scrollV);
      pixel[column] = CurrentTexture[textureRow * TextureSize + textureColumn];
    }
  }
}
