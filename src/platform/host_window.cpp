// The window host (SDL2): shows video memory through the colour table at 4:3 with sharp
// pixels, waits for the display's vertical sync (or paces to 70 Hz where there is none), and
// turns keys into the keyboard port's scan codes. Closing the window, Ctrl+C and SIGTERM end
// the show as Escape does. Sound is the audio output's own business.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/window_state.h"

static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_LCTRL == 224,
              "SDL scan codes are USB HID usages");

namespace {
WindowHostState& W = WindowHost;

extern "C" void OnStopSignal(int) { WindowSignalled = 1; }

void CatchStopSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;  // a second signal ends the process outright
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// SDL opens an `offscreen` or `dummy` display where there is none; only a user who asks for
// one by name gets it.
bool IsRealDisplay(const char* driver) {
  if (!driver) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && std::strstr(asked, driver) != nullptr;
}

// Without SDL_VIDEODRIVER, SDL tries every driver it has; those whose display is plainly absent
// are left out, so that a machine without one hears only "VGA Card required" (a Wayland probe
// without its runtime directory would complain first).
const char* LikelyDrivers() {
  static char drivers[32];
  drivers[0] = 0;
  if (std::getenv("DISPLAY")) std::strcat(drivers, "x11,");
  if (std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR")) std::strcat(drivers, "wayland,");
  std::strcat(drivers, "kmsdrm");  // a console with a graphics card
  return drivers;
}

void Complain(const char* what) { std::fprintf(stderr, "plonkworthy: %s: %s\n", what, SDL_GetError()); }

bool EnsurePrescaled(int width, int height) {
  if (W.prescaled && width <= W.prescaledWidth && height <= W.prescaledHeight) return true;
  if (W.prescaled) SDL_DestroyTexture(W.prescaled);
  // Grown only when a larger window needs it; the picture uses its top-left corner.
  if (width < W.prescaledWidth) width = W.prescaledWidth;
  if (height < W.prescaledHeight) height = W.prescaledHeight;
  W.prescaled = SDL_CreateTexture(W.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!W.prescaled) {
    W.prescaledWidth = W.prescaledHeight = 0;
    return false;
  }
  SDL_SetTextureScaleMode(W.prescaled, SDL_ScaleModeLinear);
  W.prescaledWidth = width;
  W.prescaledHeight = height;
  return true;
}

void SetIcon() {
  if (!WindowIconPainter) return;
  constexpr int Side = 32;
  static uint32_t pixels[Side * Side];
  WindowIconPainter(pixels, Side);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, Side, Side, 32, Side * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(W.window, icon);
  SDL_FreeSurface(icon);
}

// Without a window manager to ask, fullscreen is the window itself moved over the whole
// screen without its frame, and back to where it was.
void CoverScreen(bool cover) {
  if (cover) {
    SDL_GetWindowPosition(W.window, &W.windowedX, &W.windowedY);
    SDL_GetWindowSize(W.window, &W.windowedWidth, &W.windowedHeight);
    SDL_Rect screen = {0, 0, 0, 0};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(W.window), &screen) != 0) return;
    SDL_SetWindowBordered(W.window, SDL_FALSE);
    SDL_SetWindowPosition(W.window, screen.x, screen.y);
    SDL_SetWindowSize(W.window, screen.w, screen.h);
    SDL_RaiseWindow(W.window);
  } else {
    SDL_SetWindowSize(W.window, W.windowedWidth, W.windowedHeight);
    SDL_SetWindowPosition(W.window, W.windowedX, W.windowedY);
    SDL_SetWindowBordered(W.window, SDL_TRUE);
  }
  W.coversScreen = cover;
}

void SetFullscreen(bool on) {
  if (W.coversScreen || (on && !WindowManagerMakesFullscreen(W.window))) {
    CoverScreen(on);
  } else if (SDL_SetWindowFullscreen(W.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return;  // the window stays as it was
  }
  W.fullscreen = on;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// F12: the picture on screen as a PNG in the current folder, named by scene and frame.
void Screenshot() {
  // Numbered as the frame log numbers frames: the one presented at this retrace.
  int64_t frame = HostFrameAtOrAfter(HostTimerTicks());
  char path[64];
  std::snprintf(path, sizeof path, "plonkworthy-s%02d-f%05lld.png", Host.scene, (long long)frame);
  char reason[OutputReasonBytes];
  if (WritePalettedPng(path, VgaMemory, ScreenWidth, ScreenHeight, ColourTable.levels, reason))
    std::fprintf(stderr, "plonkworthy: wrote %s\n", path);
  else
    std::fprintf(stderr, "plonkworthy: %s\n", reason);
}

// The viewer's keys, handled here and never shown to the keyboard port. False for other keys.
bool ViewerKey(SDL_Scancode code, bool pressed, bool repeat) {
  ShowRequest request = ShowRequest::Nothing;
  switch (code) {
    case SDL_SCANCODE_SPACE:
      if (pressed && !repeat) {
        if (!Host.paused) {
          HostPause();
        } else {
          HostResume();
        }
      }
      break;
    case SDL_SCANCODE_RIGHT: request = ShowRequest::NextScene; break;
    case SDL_SCANCODE_LEFT: request = ShowRequest::PreviousScene; break;
    case SDL_SCANCODE_PAGEDOWN: request = ShowRequest::Forward; break;
    case SDL_SCANCODE_PAGEUP: request = ShowRequest::Back; break;
    case SDL_SCANCODE_HOME: request = ShowRequest::Start; break;
    case SDL_SCANCODE_PERIOD:
      if (Host.paused) request = ShowRequest::Step;
      break;
    case SDL_SCANCODE_F12:
      if (pressed && !repeat) Screenshot();
      break;
    default: return false;
  }
  // Each press counts, in order: a jump asked for after a resume goes on unpaused from there.
  if (pressed) HostAskRequest(request);
  return true;
}

void HandleKey(const SDL_KeyboardEvent& key) {
  bool pressed = key.type == SDL_KEYDOWN;
  SDL_Scancode scancode = key.keysym.scancode;
  if (pressed && !key.repeat) {
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if ((enter && (key.keysym.mod & KMOD_ALT)) || scancode == SDL_SCANCODE_F11) SetFullscreen(!W.fullscreen);
  }
  if (ViewerKey(scancode, pressed, key.repeat != 0)) return;
  uint8_t code = PcScanCode(scancode);
  if (code) HostKeyEvent(uint8_t(pressed ? code : code | 0x80));
}

void PumpEvents() {
  if (W.fullscreenAtFirstFrame) {
    // Once the new window is placed and shown: covering the screen by hand moves it from there.
    W.fullscreenAtFirstFrame = false;
    SetFullscreen(true);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: W.quitRequested = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) W.quitRequested = true;
        if (event.window.event == SDL_WINDOWEVENT_HIDDEN || event.window.event == SDL_WINDOWEVENT_MINIMIZED)
          W.unseen = true;
        if (event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED)
          W.unseen = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: HandleKey(event.key); break;
      default: break;
    }
  }
  if (WindowSignalled) W.quitRequested = true;
  // Ends the show at this frame's Escape test, through the same Shutdown.
  if (W.quitRequested) HostKeyEvent(ScanCodeEscapePressed);
}

void DrawPicture() {
  for (int i = 0; i < 256; i++) {
    const uint8_t* level = &ColourTable.levels[i * 3];
    uint32_t r = ExpandColourLevel(level[0]), g = ExpandColourLevel(level[1]), b = ExpandColourLevel(level[2]);
    W.colours[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(W.picture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < ScreenHeight; y++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* source = &VgaMemory[y * ScreenWidth];
      for (int x = 0; x < ScreenWidth; x++) row[x] = W.colours[source[x]];
    }
    SDL_UnlockTexture(W.picture);
  }

  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(W.renderer, &outputWidth, &outputHeight);
  WindowLayout layout = LayoutPicture(outputWidth, outputHeight, Host.options.squarePixels, Host.options.integerScale);
  SDL_Rect target = {layout.x, layout.y, layout.width, layout.height};
  SDL_SetRenderTarget(W.renderer, nullptr);
  SDL_SetRenderDrawColor(W.renderer, 0, 0, 0, 255);
  SDL_RenderClear(W.renderer);
  SDL_Rect enlarged = {0, 0, ScreenWidth * layout.prescaleX, ScreenHeight * layout.prescaleY};
  if (EnsurePrescaled(enlarged.w, enlarged.h) && SDL_SetRenderTarget(W.renderer, W.prescaled) == 0) {
    SDL_RenderCopy(W.renderer, W.picture, nullptr, &enlarged);
    SDL_SetRenderTarget(W.renderer, nullptr);
    SDL_RenderCopy(W.renderer, W.prescaled, &enlarged, &target);
  } else {
    SDL_RenderCopy(W.renderer, W.picture, nullptr, &target);  // no render targets: nearest only
  }
}

void SleepUntil(int64_t ns) {
  timespec until = {time_t(ns / 1000000000), long(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !WindowSignalled) {
  }
}

// Without a vertical sync to wait for, retraces come at 70 Hz on the monotonic clock.
void PaceRetrace() {
  constexpr int64_t Second = 1000000000;
  int64_t now = MonotonicNanoseconds();
  int64_t next = W.nextRetraceNs + (W.pacedRetraces + 1) * Second / PacedRetraceHz;
  if (W.nextRetraceNs == 0 || now > next + Second / PacedRetraceHz) {
    // The first frame, or far behind after a stall: count retraces again from now.
    W.nextRetraceNs = now;
    W.pacedRetraces = 0;
    return;
  }
  SleepUntil(next);
  W.pacedRetraces++;
}

// Some drivers accept vsync and do not wait; after a second's worth of presents that came much
// faster than the display's rate, the host paces them itself.
void CheckVsyncWaits() {
  int64_t now = MonotonicNanoseconds();
  if (W.presents == 0) W.firstPresentNs = now;
  if (++W.presents < W.refreshHz) return;
  int64_t expected = (W.presents - 1) * 1000000000 / W.refreshHz;
  if (now - W.firstPresentNs < expected / 2) W.vsync = false;
  W.presents = 0;
}

}  // namespace

bool WindowOpen() {
  CatchStopSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, LikelyDrivers());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!IsRealDisplay(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }

  SDL_DisplayMode mode;
  W.refreshHz = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
  SDL_Rect usable = {0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  int width = 0, height = 0;
  int scale = ChooseWindowSize(usable.w, usable.h, Host.options.scale, Host.options.squarePixels, &width, &height);
  if (Host.options.scale > scale)
    std::fprintf(stderr, "plonkworthy: --scale %d does not fit the desktop (%dx%d); using --scale %d\n",
                 Host.options.scale, usable.w, usable.h, scale);
  W.fullscreen = false;
  W.coversScreen = false;
  W.fullscreenAtFirstFrame = Host.options.fullscreen;
  // High-DPI: the layout works in the drawable's own pixels, so the picture stays sharp there too.
  // Hidden until the renderer is made: SDL may replace the window to give it an OpenGL
  // context, and a window seen and then replaced flashes and confuses whoever found it first.
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  W.window = SDL_CreateWindow("Plonkworthy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!W.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(W.window, ScreenWidth / 2, ScreenHeight / 2);
  SetIcon();

  // A display that reports no refresh rate (Xvfb says 0 Hz) has no vertical sync worth waiting for.
  bool wantVsync = W.refreshHz > 0;
  W.renderer = SDL_CreateRenderer(W.window, -1, wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!W.renderer) W.renderer = SDL_CreateRenderer(W.window, -1, SDL_RENDERER_SOFTWARE);
  if (!W.renderer) {
    Complain("cannot draw into the window");
    WindowClose();
    return false;
  }
  SDL_RendererInfo info;
  W.vsync = wantVsync && SDL_GetRendererInfo(W.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  W.picture = SDL_CreateTexture(W.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                ScreenHeight);
  if (!W.picture) {
    Complain("cannot make the picture's texture");
    WindowClose();
    return false;
  }
  SDL_SetTextureScaleMode(W.picture, SDL_ScaleModeNearest);
  // Room for the largest picture the desktop can show, so that resizing rarely reallocates.
  SDL_Rect desktop = usable;
  SDL_GetDisplayBounds(0, &desktop);
  WindowLayout largest = LayoutPicture(desktop.w, desktop.h, Host.options.squarePixels, Host.options.integerScale);
  EnsurePrescaled(ScreenWidth * largest.prescaleX, ScreenHeight * largest.prescaleY);

  W.nextRetraceNs = 0;
  W.presents = 0;
  W.quitRequested = false;
  W.unseen = false;
  std::snprintf(W.title, sizeof W.title, "Plonkworthy");
  SDL_ShowWindow(W.window);
  SDL_SetRenderDrawColor(W.renderer, 0, 0, 0, 255);
  SDL_RenderClear(W.renderer);
  SDL_RenderPresent(W.renderer);
  return true;
}

namespace {
// The title says where the show is while it is paused and for a few seconds after a jump.
void ShowTitle() {
  char title[128] = "Plonkworthy";
  bool recent = Host.lastSeekNs != 0 && MonotonicNanoseconds() - Host.lastSeekNs < 3000000000;
  if ((Host.paused || recent) && Host.scenes > 0) {
    int64_t seconds = HostTimerTicks() / TimerHz;
    std::snprintf(title, sizeof title, "Plonkworthy \u2014 scene %d of %d \u2014 %lld:%02lld%s", Host.scene,
                  Host.scenes, (long long)(seconds / 60), (long long)(seconds % 60), Host.paused ? " (paused)" : "");
  }
  if (std::strcmp(title, W.title) == 0) return;
  std::snprintf(W.title, sizeof W.title, "%s", title);
  SDL_SetWindowTitle(W.window, W.title);
  WindowNameUtf8(W.window, W.title);
}

void PresentFrame() {
  if (W.unseen) {
    // Minimised or hidden: nothing drawn, retraces paced on the clock (the show and its sound go on).
    PaceRetrace();
    return;
  }
  DrawPicture();
  if (!W.vsync) PaceRetrace();
  SDL_RenderPresent(W.renderer);
  if (W.vsync) CheckVsyncWaits();
}

bool Holding() {
  return Host.paused && !HostRequestWaiting() && !W.quitRequested &&
         Host.scanCode != ScanCodeEscapePressed;
}
}  // namespace

void WindowWaitRetrace() {
  PumpEvents();
  PresentFrame();
  ShowTitle();
  // Paused: the picture on screen stays, redrawn at the display's pace, until the viewer goes on.
  while (Holding()) {
    PumpEvents();
    PresentFrame();
    ShowTitle();
  }
}

void WindowClose() {
  if (W.prescaled) SDL_DestroyTexture(W.prescaled);
  if (W.picture) SDL_DestroyTexture(W.picture);
  if (W.renderer) SDL_DestroyRenderer(W.renderer);
  if (W.window) SDL_DestroyWindow(W.window);
  W.prescaled = nullptr;
  W.picture = nullptr;
  W.renderer = nullptr;
  W.window = nullptr;
  W.prescaledWidth = W.prescaledHeight = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
