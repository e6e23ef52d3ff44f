// The window's geometry: its size as a whole multiple of the picture, and where the picture
// goes inside it. A VGA monitor shows 320x200 at 4:3, each pixel 1.2 times taller than wide.
#include <algorithm>

#include "platform/platform.h"
#include "platform/window_state.h"

namespace {
constexpr int ShownHeight43 = 240;        // 200 rows at 4:3
constexpr int TitleBarAllowance = 48;     // room left for the window's decorations

int ShownHeight(bool squarePixels) { return squarePixels ? ScreenHeight : ShownHeight43; }

// The smallest whole number of times `size` that reaches `target`.
int WholeTimesReaching(int target, int size) { return std::max(1, (target + size - 1) / size); }
}  // namespace

WindowLayout LayoutPicture(int drawableWidth, int drawableHeight, bool squarePixels, bool wholeMultiples) {
  int shownHeight = ShownHeight(squarePixels);
  int scale = std::min(drawableWidth / ScreenWidth, drawableHeight / shownHeight);
  WindowLayout layout;
  if (wholeMultiples && scale >= 1) {
    layout.width = ScreenWidth * scale;
    layout.height = shownHeight * scale;
  } else if (int64_t(drawableWidth) * shownHeight <= int64_t(drawableHeight) * ScreenWidth) {
    // As large as the area holds at the picture's shape, rounded to the nearest pixel.
    layout.width = drawableWidth;
    layout.height = std::max(1, (drawableWidth * shownHeight + ScreenWidth / 2) / ScreenWidth);
  } else {
    layout.height = drawableHeight;
    layout.width = std::max(1, (drawableHeight * ScreenWidth + shownHeight / 2) / shownHeight);
  }
  layout.width = std::max(1, std::min(layout.width, drawableWidth));
  layout.height = std::max(1, std::min(layout.height, drawableHeight));
  // Enlarging (nearest) to at least the final size makes the last, smooth step a slight
  // reduction: each pixel then blends with its neighbour over at most one screen pixel, and
  // every row and column keeps the same size. Whole multiples need no smoothing across.
  layout.prescaleX = WholeTimesReaching(layout.width, ScreenWidth);
  layout.prescaleY = WholeTimesReaching(layout.height, ScreenHeight);
  layout.x = (drawableWidth - layout.width) / 2;
  layout.y = (drawableHeight - layout.height) / 2;
  return layout;
}

int ChooseWindowSize(int desktopWidth, int desktopHeight, int scale, bool squarePixels, int* width, int* height) {
  int shownHeight = ShownHeight(squarePixels);
  int fits = std::min(desktopWidth / ScreenWidth, (desktopHeight - TitleBarAllowance) / shownHeight);
  fits = std::max(fits, 1);
  if (scale <= 0 || scale > fits) scale = fits;
  *width = ScreenWidth * scale;
  *height = shownHeight * scale;
  return scale;
}
