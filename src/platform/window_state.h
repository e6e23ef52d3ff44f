// The window host's state: the SDL window and textures and the retrace pacing. Written and read
// by the window host (host_window.cpp); the layout helpers are plain arithmetic that tests call
// directly.
#pragma once
#include <csignal>
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct WindowHostState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;    // 320x200 in true colour, sampled nearest
  SDL_Texture* prescaled = nullptr;  // the picture enlarged by whole numbers, sampled smoothly
  int prescaledWidth = 0, prescaledHeight = 0;  // the allocated size of `prescaled`
  bool vsync = false;        // presents wait for the display's vertical sync (and we trust it)
  int refreshHz = 0;         // the display's reported rate; 0 when unknown
  int64_t nextRetraceNs = 0; // pacing without vsync: when the next 70 Hz retrace ends
  int64_t pacedRetraces = 0; // retraces since nextRetraceNs was last set from the clock
  int64_t firstPresentNs = 0;
  int64_t presents = 0;      // counted while checking that vsync really waits
  bool fullscreen = false;
  bool fullscreenAtFirstFrame = false;  // --fullscreen: made so when the first frame is shown
  bool coversScreen = false;   // fullscreen without a window manager: the window moved over the screen
  int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;  // where it was before
  bool unseen = false;         // minimised or hidden: frames are not drawn
  bool quitRequested = false;  // window closed or a signal: ends the show like Escape
  uint32_t colours[256];       // the colour table as ARGB, rebuilt every frame
  char title[128];             // the window's title as last set
};
extern WindowHostState WindowHost;
extern volatile std::sig_atomic_t WindowSignalled;  // set by the SIGINT/SIGTERM handler

constexpr int PacedRetraceHz = 70;  // the refresh rate of 320x200 on a VGA

// Whether a window manager runs that makes windows fullscreen when asked (true where the host
// cannot tell, as on Wayland; host_window_x11.cpp).
bool WindowManagerMakesFullscreen(SDL_Window* window);
// Sets the window's name, UTF-8, where the host knows how to (X11).
void WindowNameUtf8(SDL_Window* window, const char* title);

// Where the 320x200 picture goes inside a drawable area, letterboxed: as large as the area
// holds at the picture's shape, or with `wholeMultiples` the largest whole multiple of it. The
// picture is first enlarged by whole numbers, nearest, to at least that size, and only the last
// step to the final size is smooth, so it stays sharp at any size.
struct WindowLayout {
  int x, y, width, height;   // the destination rectangle
  int prescaleX, prescaleY;  // whole-number enlargement before the last step
};
WindowLayout LayoutPicture(int drawableWidth, int drawableHeight, bool squarePixels, bool wholeMultiples);
// The window's size: `scale` times 320x240 (320x200 with square pixels), or with scale 0 the
// largest whole multiple that fits the desktop area given. Returns the scale used: a larger one
// than fits the desktop is reduced to what fits.
int ChooseWindowSize(int desktopWidth, int desktopHeight, int scale, bool squarePixels, int* width, int* height);
// The PC keyboard's set-1 scan code for an SDL scan code (0 for keys the PC keyboard lacks).
uint8_t PcScanCode(int sdlScanCode);
