// What the window host asks of X11 itself: whether a window manager runs that can make a window
// fullscreen, and the window's name in UTF-8. Without one, SDL's fullscreen request goes unanswered while SDL already lays out
// for the whole screen; the host then covers the screen with the window by itself. Kept apart
// from host_window.cpp because Xlib's macros (None, Bool, Status) clash with other headers.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/window_state.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
bool XFailed = false;
int NoteXError(Display*, XErrorEvent*) {
  XFailed = true;
  return 0;
}

// The window the property `name` of `window` names, or 0.
Window WindowProperty(Display* display, Window window, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, window, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  return found;
}

bool SupportsFullscreen(Display* display, Window root) {
  Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; i++) found = atoms[i] == fullscreen;
    XFree(data);
  }
  return found;
}
}  // namespace

bool WindowManagerMakesFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  Window root = DefaultRootWindow(display);
  // A window manager after the desktop conventions names a window of its own on the root
  // window, and that window names itself; a stale property left by one that quit does not.
  // Asking a window that is gone is an X error, which must not end the program.
  XSync(display, False);
  XFailed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteXError);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Window manager = WindowProperty(display, root, check);
  bool runs = manager && WindowProperty(display, manager, check) == manager && SupportsFullscreen(display, root);
  XSync(display, False);
  XSetErrorHandler(previous);
  return runs && !XFailed;
}

// SDL's title reaches X11 in the locale's encoding and, here, not as _NET_WM_NAME: both names
// are set as UTF-8, which window managers and panels read.
void WindowNameUtf8(SDL_Window* window, const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(title);
  int length = int(std::strlen(title));
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, bytes, length);
  XChangeProperty(display, info.info.x11.window, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, length);
  XFlush(display);
}
#else
bool WindowManagerMakesFullscreen(SDL_Window*) { return true; }
void WindowNameUtf8(SDL_Window*, const char*) {}
#endif
