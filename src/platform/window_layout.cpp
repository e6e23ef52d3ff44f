// The window's geometry: its size as a whole multiple of the picture, and where the picture
// goes inside it. A VGA monitor shows 320x200 at 4:3, each pixel 1.2 times taller than wide.
#include <algorithm>

#include "platform/platform.h"
#include "platform/window_state.h"

namespace {
constexpr int ShownHeight43 = 240;        // 200 rows at 4:3
constexpr int TitleBarAllowance = 48;     // room left for the window's decorations

int ShownHeight(bool squarePixels) { return squarePixels ? ScreenHeight : ShownHeight43; }
}  // namespace

WindowLayout LayoutPicture(int drawableWidth, int drawableHeight, bool squarePixels) {
  int shownHeight = ShownHeight(squarePixels);
  int scale = std::min(drawableWidth / ScreenWidth, drawableHeight / shownHeight);
  WindowLayout layout;
  if (scale >= 1) {
    layout.width = ScreenWidth * scale;
    layout.height = shownHeight * scale;
    layout.prescaleX = scale;
  } else {
    // Smaller than one whole multiple: fit it as well as it goes.
    double fit = std::min(double(drawableWidth) / ScreenWidth, double(drawableHeight) / shownHeight);
    layout.width = std::max(1, int(ScreenWidth * fit));
    layout.height = std::max(1, int(shownHeight * fit));
    layout.prescaleX = 1;
  }
  // Enlarging to at least the final height makes the last, smooth step a slight reduction:
  // each row then blends with its neighbour over at most one screen row, and every row keeps
  // the same height.
  layout.prescaleY = std::max(1, (layout.height + ScreenHeight - 1) / ScreenHeight);
  layout.x = (drawableWidth - layout.width) / 2;
  layout.y = (drawableHeight - layout.height) / 2;
  return layout;
}

void ChooseWindowSize(int desktopWidth, int desktopHeight, int scale, bool squarePixels, int* width,
                      int* height) {
  int shownHeight = ShownHeight(squarePixels);
  if (scale <= 0) {
    scale = std::min(desktopWidth / ScreenWidth, (desktopHeight - TitleBarAllowance) / shownHeight);
    scale = std::max(scale, 1);
  }
  *width = ScreenWidth * scale;
  *height = shownHeight * scale;
}
