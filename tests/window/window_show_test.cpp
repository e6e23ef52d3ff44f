// The program in a window on a virtual X display (Xvfb): the window has its whole-multiple
// size, shows pictures that are not black, and the show ends with the sign-off line on Escape
// (sent with xdotool), on a close from the window manager's side, on Ctrl+C and on SIGTERM.
// Without any display the program says "VGA Card required" and exits 1.
#include <gtest/gtest.h>
// Xlib after the test framework: its macros (None, Bool, Status) would break the latter.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "runtime/runtime.h"

extern char** environ;

namespace {
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The environment with DISPLAY set (or removed) and no Wayland display to fall back on.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; entry++) {
    std::string variable(*entry);
    if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        variable.rfind("SDL_VIDEODRIVER=", 0) == 0)
      continue;
    variables.push_back(variable);
  }
  if (!display.empty()) variables.push_back("DISPLAY=" + display);
  return variables;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& outPath, const std::string& errPath, const std::string& folder = "") {
  std::vector<char*> argv, envp;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

// Waits up to `seconds` for the child; its wait status, or -1 (and the child killed) on time-out.
int WaitFor(pid_t pid, double seconds) {
  for (int i = 0; i < int(seconds * 50); i++) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return -1;
}

// The processor time the process has used so far, in clock ticks (user and system).
long CpuTicks(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::stringstream fields(stat.substr(end + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

std::string TempPath(const char* name) {
  return std::string(testing::TempDir()) + "plonk-window-" + std::to_string(getpid()) + "-" + name;
}

// A folder of the test's own, made empty (what an earlier run left there is removed); "" if it
// cannot be made.
std::string FreshFolder(const char* name) {
  std::string folder = TempPath(name);
  std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
  return std::system(command.c_str()) == 0 ? folder : "";
}

// Removes a folder FreshFolder made, with what is in it.
void RemoveFolder(const std::string& folder) {
  ASSERT_FALSE(folder.empty());
  std::string command = "rm -rf '" + folder + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// One Xvfb for the test program, on the first free display number.
struct VirtualDisplay {
  pid_t pid = 0;
  std::string name;
  Display* x = nullptr;

  pid_t manager = 0;  // a window manager on the display, when one was started

  bool Start(const char* screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                          screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) {
      close(fds[0]);
      return false;
    }
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name = ":" + number;
    x = XOpenDisplay(name.c_str());
    return x != nullptr;
  }

  // Starts openbox on the display and waits until it has taken over (it names itself on the root).
  bool StartWindowManager() {
    std::vector<std::string> environment = EnvironmentWithDisplay(name);
    manager = Spawn({"openbox"}, environment, "/dev/null", "/dev/null");
    if (!manager) return false;
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 100; i++, usleep(50000)) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      bool named = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format,
                                      &count, &after, &data) == Success &&
                   count == 1;
      if (data) XFree(data);
      if (named) return true;
    }
    return false;
  }

  ~VirtualDisplay() {
    if (manager) {
      kill(manager, SIGTERM);
      waitpid(manager, nullptr, 0);
    }
    if (x) XCloseDisplay(x);
    if (pid) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  // Whether the window is on the screen now (mapped, and its frame too).
  bool Viewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
  }

  // The shown window whose name starts with `title`, or 0: a top-level one, or one a window
  // manager put in its frame.
  Window Find(const char* title, Window under = 0, int depth = 0) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!under) under = DefaultRootWindow(x);
    if (XQueryTree(x, under, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; i++) {
        // The UTF-8 name, as the title has it once it says where the show is (XFetchName reads
        // only a Latin-1 WM_NAME), else the plain one.
        std::string windowTitle = Title(children[i]);
        char* windowName = nullptr;
        if (windowTitle.empty() && XFetchName(x, children[i], &windowName) && windowName) windowTitle = windowName;
        if (windowName) XFree(windowName);
        if (!windowTitle.compare(0, std::strlen(title), title) && Viewable(children[i])) found = children[i];
      }
      for (unsigned i = 0; i < count && !found && depth < 2; i++) found = Find(title, children[i], depth + 1);
      if (children) XFree(children);
    }
    return found;
  }

  // The window's name as window managers read it (_NET_WM_NAME, UTF-8).
  std::string Title(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return title;
  }

  // The window's place on the screen and size, as the X server has it.
  bool Geometry(Window window, int* left, int* top, int* width, int* height) {
    XWindowAttributes attributes;
    Window child = 0;
    if (!XGetWindowAttributes(x, window, &attributes)) return false;
    if (!XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, left, top, &child)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
  }

  // The bounding box of what is not black on the whole screen.
  bool LitArea(int* left, int* top, int* right, int* bottom) {
    XWindowAttributes root;
    XGetWindowAttributes(x, DefaultRootWindow(x), &root);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(root.width), unsigned(root.height), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    *left = root.width, *top = root.height, *right = -1, *bottom = -1;
    for (int y = 0; y < root.height; y++) {
      for (int px = 0; px < root.width; px++) {
        if ((XGetPixel(image, px, y) & 0xFFFFFF) == 0) continue;
        *left = std::min(*left, px), *right = std::max(*right, px);
        *top = std::min(*top, y), *bottom = std::max(*bottom, y);
      }
    }
    XDestroyImage(image);
    return *right >= 0;
  }

  bool ShowsSomethingNotBlack(Window window, int width, int height) {
    XImage* image = XGetImage(x, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool lit = false;
    for (int y = 0; y < height && !lit; y += 2) {
      for (int px = 0; px < width && !lit; px += 2) lit = (XGetPixel(image, px, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(image);
    return lit;
  }

  void SendClose(Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
  }
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

enum class Ending { Escape, Close, Interrupt, Terminate };

class ShowInWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) return;
    Screen = new VirtualDisplay;
    if (!Screen->Start()) {
      delete Screen;
      Screen = nullptr;
    }
    XSetErrorHandler(IgnoreXErrors);  // the window may go away while we look at it
  }
  static void TearDownTestSuite() {
    delete Screen;
    Screen = nullptr;
  }
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps/window-test.list)";
    ASSERT_NE(Screen, nullptr) << "Xvfb did not start";
  }

  void PlayAndEnd(const std::vector<std::string>& options, int width, int height, Ending ending) {
    std::vector<std::string> arguments = {PLONK_BINARY};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string out = TempPath("out"), err = TempPath("err");
    pid_t pid = Spawn(arguments, EnvironmentWithDisplay(Screen->name), out, err);
    ASSERT_NE(pid, 0);

    Window window = 0;
    for (int i = 0; i < 300 && !window; i++, usleep(50000)) window = Screen->Find("Plonkworthy");
    if (!window) {
      WaitFor(pid, 0);
      FAIL() << "no window; stderr: " << ReadFile(err);
    }
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(Screen->x, window, &attributes));
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    bool lit = false;
    for (int i = 0; i < 150 && !lit; i++, usleep(100000)) lit = Screen->ShowsSomethingNotBlack(window, width, height);
    EXPECT_TRUE(lit) << "the window stayed black";

    switch (ending) {
      case Ending::Escape: {
        // Held for a few frames: the show sees only the latest key event, once per frame.
        std::string command = "DISPLAY=" + Screen->name + " xdotool windowfocus --sync " + std::to_string(window) +
                              " keydown Escape sleep 0.3 keyup Escape";
        EXPECT_EQ(std::system(command.c_str()), 0);
        break;
      }
      case Ending::Close: Screen->SendClose(window); break;
      case Ending::Interrupt: kill(pid, SIGINT); break;
      case Ending::Terminate: kill(pid, SIGTERM); break;
    }
    int status = WaitFor(pid, 30);
    ASSERT_NE(status, -1) << "the show did not end; stderr: " << ReadFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << "stderr: " << ReadFile(err);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "stderr: " << ReadFile(err);
    EXPECT_EQ(ReadFile(out), SignOffText);
    std::remove(out.c_str());
    std::remove(err.c_str());
  }

  // Starts the show in a window and returns its process and window (0 on failure, with a failure).
  pid_t StartShow(const std::vector<std::string>& options, const std::string& out, const std::string& err,
                  Window* window, const std::vector<std::string>& extraEnvironment = {},
                  const std::string& folder = "") {
    std::vector<std::string> arguments = {PLONK_BINARY};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<std::string> environment = EnvironmentWithDisplay(Screen->name);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    pid_t pid = Spawn(arguments, environment, out, err, folder);
    *window = 0;
    if (!pid) return 0;
    for (int i = 0; i < 300 && !*window; i++, usleep(50000)) *window = Screen->Find("Plonkworthy");
    if (!*window) {
      WaitFor(pid, 0);
      ADD_FAILURE() << "no window; stderr: " << ReadFile(err);
      return 0;
    }
    return pid;
  }

  void Xdotool(const std::string& commands) {
    std::string command = "DISPLAY=" + Screen->name + " xdotool " + commands;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  // xdotool's `commands` (keys, mostly) sent to the show's window, focused first.
  void InWindow(Window window, const std::string& commands) {
    Xdotool("windowfocus --sync " + std::to_string(window) + " " + commands);
  }

  // Waits until the window's title has `part` in it and says whether the show is paused.
  std::string WaitForTitle(Window window, const std::string& part, bool paused) {
    std::string title;
    for (int i = 0; i < 100; i++, usleep(50000)) {
      title = Screen->Title(window);
      bool isPaused = title.find("(paused)") != std::string::npos;
      if (title.find(part) != std::string::npos && isPaused == paused) return title;
    }
    ADD_FAILURE() << "title \"" << title << "\", not with \"" << part << "\"" << (paused ? " (paused)" : "");
    return title;
  }

  // The screenshots in `folder`, by name, once there are `count` of them (or a few seconds on).
  static std::vector<std::string> WaitForScreenshots(const std::string& folder, size_t count) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++, usleep(50000)) {
      std::string listing = folder + "/list";
      std::string list = "ls '" + folder + "' | grep '^plonkworthy-s' > '" + listing + "'; true";
      EXPECT_EQ(std::system(list.c_str()), 0);
      names.clear();
      std::stringstream lines(ReadFile(listing));
      std::string line;
      while (std::getline(lines, line)) names.push_back(line);
      if (names.size() >= count) break;
    }
    return names;
  }

  static VirtualDisplay* Screen;
};
VirtualDisplay* ShowInWindow::Screen = nullptr;
}  // namespace

// On a 1024x768 desktop the largest whole multiple of 320x240 that fits is 3.
TEST_F(ShowInWindow, EscapeEndsTheShow) { PlayAndEnd({}, 960, 720, Ending::Escape); }
TEST_F(ShowInWindow, ClosingTheWindowEndsTheShow) { PlayAndEnd({"--scale", "2"}, 640, 480, Ending::Close); }
TEST_F(ShowInWindow, CtrlCEndsTheShow) { PlayAndEnd({"--square-pixels", "--scale", "1"}, 320, 200, Ending::Interrupt); }
TEST_F(ShowInWindow, SigtermEndsTheShow) { PlayAndEnd({"--square-pixels"}, 960, 600, Ending::Terminate); }

// A hidden window draws nothing: the process then uses a small part of the processor time it
// uses while drawing (the show itself renders hundreds of times faster than real time), and it
// draws again when shown. The show goes on meanwhile and ends on Escape as ever.
TEST_F(ShowInWindow, HiddenWindowStopsDrawing) {
  std::string out = TempPath("hidden-out"), err = TempPath("hidden-err");
  Window window = 0;
  pid_t pid = StartShow({"--mute", "--scale", "3"}, out, err, &window);
  ASSERT_NE(pid, 0);
  usleep(500000);
  long before = CpuTicks(pid);
  usleep(1500000);
  long shown = CpuTicks(pid) - before;
  Xdotool("windowunmap --sync " + std::to_string(window));
  usleep(300000);
  before = CpuTicks(pid);
  usleep(1500000);
  long hidden = CpuTicks(pid) - before;
  EXPECT_GT(shown, 0);
  EXPECT_LT(hidden * 4, shown) << "processor time while shown " << shown << ", hidden " << hidden;
  Xdotool("windowmap --sync " + std::to_string(window));
  bool lit = false;
  for (int i = 0; i < 100 && !lit; i++, usleep(100000)) lit = Screen->ShowsSomethingNotBlack(window, 960, 720);
  EXPECT_TRUE(lit) << "nothing drawn after the window came back";
  InWindow(window, "keydown Escape sleep 0.3 keyup Escape");
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "stderr: " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(out), SignOffText);
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// --scale larger than the desktop (1024x768) is reduced to what fits, with one line saying so.
TEST_F(ShowInWindow, ScaleLargerThanTheDesktopIsReducedToWhatFits) {
  std::string out = TempPath("scale-out"), err = TempPath("scale-err");
  Window window = 0;
  pid_t pid = StartShow({"--mute", "--scale", "8"}, out, err, &window);
  ASSERT_NE(pid, 0);
  int left = 0, top = 0, width = 0, height = 0;
  for (int i = 0; i < 50 && width != 960; i++, usleep(50000)) Screen->Geometry(window, &left, &top, &width, &height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 720);
  kill(pid, SIGTERM);
  int status = WaitFor(pid, 30);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(err),
            "plonkworthy: --scale 8 does not fit the desktop (1024x768); using --scale 3\n"
            "plonkworthy: sound is off (--mute); playing without sound\n");
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// The window carries the icon the program draws from its tunnel and font, 32x32, as the window
// manager reads it (_NET_WM_ICON: width, height, then ARGB pixels).
TEST_F(ShowInWindow, WindowHasTheIconDrawnFromTheShow) {
  std::string out = TempPath("icon-out"), err = TempPath("icon-err");
  Window window = 0;
  pid_t pid = StartShow({"--mute", "--scale", "1"}, out, err, &window);
  ASSERT_NE(pid, 0);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> icon;
  for (int i = 0; i < 50 && icon.empty(); i++, usleep(50000)) {
    if (XGetWindowProperty(Screen->x, window, XInternAtom(Screen->x, "_NET_WM_ICON", False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const unsigned long* values = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit format
      icon.assign(values, values + count);
    }
    if (data) XFree(data);
    data = nullptr;
  }
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
  ASSERT_EQ(icon.size(), 2u + 32 * 32) << "no 32x32 icon on the window";
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  std::vector<uint32_t> expected(32 * 32);
  AllocateBuffers();  // the icon is drawn from the tables
  Precalculate();
  PaintWindowIcon(expected.data(), 32);
  int white = 0, differing = 0;
  for (int i = 0; i < 32 * 32; i++) {
    white += expected[i] == 0xFFFFFFFFu;
    differing += uint32_t(icon[2 + i]) != expected[i];
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(white, 60);   // the letter P, white over the tunnel
  EXPECT_LT(white, 400);
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// A tap of Escape, pressed and released at once (well within one frame), ends the show.
TEST_F(ShowInWindow, ATapOfEscapeShorterThanAFrameEndsTheShow) {
  std::string out = TempPath("tap-out"), err = TempPath("tap-err");
  Window window = 0;
  pid_t pid = StartShow({"--mute", "--scale", "1"}, out, err, &window);
  ASSERT_NE(pid, 0);
  usleep(500000);
  InWindow(window, "key --delay 0 Escape");
  int status = WaitFor(pid, 10);
  ASSERT_NE(status, -1) << "a tap of Escape was missed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(out), SignOffText);
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// The viewer's keys, with the sound on SDL's disk audio driver: Space pauses (the title says
// so), F12 writes the frame on screen, '.' steps one frame (the picture then is exactly the
// unbroken run's frame), Right and Left jump between scenes, Space goes on, a tap of Escape ends.
TEST_F(ShowInWindow, ViewerKeysPauseStepJumpAndTakeScreenshots) {
  std::string folder = FreshFolder("keys");
  ASSERT_FALSE(folder.empty());
  std::string out = folder + "/out", err = folder + "/err";
  Window window = 0;
  pid_t pid = StartShow({"--start-at", "scene:5", "--scale", "1"}, out, err, &window,
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder + "/sound.raw"}, folder);
  ASSERT_NE(pid, 0);
  auto waitForTitle = [&](const std::string& part, bool paused) { return WaitForTitle(window, part, paused); };
  auto keys = [&](const std::string& names) {
    InWindow(window, "key --delay 100 " + names);
  };
  auto waitForScreenshots = [&](size_t count) { return WaitForScreenshots(folder, count); };

  waitForTitle("Plonkworthy \u2014 scene 5 of 47 \u2014 0:", false);  // just after the jump to scene 5
  keys("space");
  waitForTitle("scene 5 of 47", true);
  keys("F12");
  std::vector<std::string> shots = waitForScreenshots(1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].substr(0, 15), "plonkworthy-s05");
  int first = std::stoi(shots[0].substr(17, 5));
  keys("period F12");
  shots = waitForScreenshots(2);
  ASSERT_EQ(shots.size(), 2u);
  int stepped = std::stoi(shots[1].substr(17, 5));
  EXPECT_EQ(stepped, first + 1);
  // After a step the picture is the unbroken run's frame, byte for byte as --frames-out writes it.
  std::string frames = folder + "/headless";
  std::string headless = std::string(PLONK_BINARY) + " --headless --frames-out '" + frames + "' --frames " +
                         std::to_string(stepped) + " --stop-after-frames " + std::to_string(stepped) + " >/dev/null";
  ASSERT_EQ(std::system(headless.c_str()), 0);
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", stepped);
  EXPECT_TRUE(ReadFile(frames + name) == ReadFile(folder + "/" + shots[1])) << "the stepped frame differs";
  EXPECT_FALSE(ReadFile(folder + "/" + shots[1]).empty());

  keys("Right");
  waitForTitle("scene 6 of 47", true);
  keys("Left");  // within the first second of scene 6: back to scene 5
  waitForTitle("scene 5 of 47", true);
  keys("space");
  waitForTitle("scene 5 of 47", false);
  // Page Down: ten seconds on (scene 5 starts at 0:12, so into the 0:2x); Page Up: back;
  // Home: the start.
  keys("Next");
  waitForTitle("\u2014 0:2", false);
  keys("Prior");
  waitForTitle("\u2014 0:1", false);
  keys("Home");
  waitForTitle("scene 1 of 47 \u2014 0:0", false);
  keys("Escape");
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "stderr: " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stderr: " << ReadFile(err);
  EXPECT_EQ(ReadFile(out), SignOffText);
  std::string e = ReadFile(err);
  EXPECT_NE(e.find("plonkworthy: wrote " + shots[0] + "\n"), std::string::npos) << e;
  RemoveFolder(folder);
}

// Jumps while paused, the one to the start among them: each shows the unbroken run's frame, and
// F12 saves it under that frame's number, byte for byte as --frames-out writes it.
TEST_F(ShowInWindow, EveryJumpWhilePausedShowsTheUnbrokenRunsFrame) {
  std::string folder = FreshFolder("jumps");
  ASSERT_FALSE(folder.empty());
  std::string out = folder + "/out", err = folder + "/err";
  Window window = 0;
  pid_t pid = StartShow({"--start-at", "scene:12", "--scale", "1", "--mute"}, out, err, &window, {}, folder);
  ASSERT_NE(pid, 0);
  WaitForTitle(window, "scene 12 of 47", false);
  InWindow(window, "key space");
  WaitForTitle(window, "scene 12 of 47", true);
  // Each jump lands on a frame not shot before; the title changes once it is on screen.
  const char* jumps[] = {"Home", "Right", "Next", "Right", "Prior", "Home"};
  std::string title = Screen->Title(window);
  std::vector<std::string> shots;
  for (const char* key : jumps) {
    SCOPED_TRACE(key);
    InWindow(window, std::string("key ") + key);
    for (int i = 0; i < 100 && Screen->Title(window) == title; i++) usleep(50000);
    title = WaitForTitle(window, std::string(key) == "Home" ? "scene 1 of 47 \u2014 0:00" : "scene", true);
    // The second picture of frame 1 has the first one's name: that one goes first.
    std::remove((folder + "/plonkworthy-s01-f00001.png").c_str());
    size_t expected = WaitForScreenshots(folder, 0).size() + 1;
    InWindow(window, "key F12");
    shots = WaitForScreenshots(folder, expected);
    ASSERT_EQ(shots.size(), expected);
  }
  InWindow(window, "key Escape");
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "stderr: " << ReadFile(err);
  EXPECT_NE(std::find(shots.begin(), shots.end(), "plonkworthy-s01-f00001.png"), shots.end());
  // Every picture against the unbroken run's frame of the same number.
  std::string list;
  int last = 0;
  for (const std::string& shot : shots) {
    int frame = std::stoi(shot.substr(17, 5));
    list += (list.empty() ? "" : ",") + std::to_string(frame);
    last = std::max(last, frame);
  }
  std::string frames = folder + "/headless";
  std::string headless = std::string(PLONK_BINARY) + " --headless --frames-out '" + frames + "' --frames " + list +
                         " --stop-after-frames " + std::to_string(last) + " >/dev/null";
  ASSERT_EQ(std::system(headless.c_str()), 0);
  for (const std::string& shot : shots) {
    SCOPED_TRACE(shot);
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", std::stoi(shot.substr(17, 5)));
    std::string picture = ReadFile(folder + "/" + shot);
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(ReadFile(frames + name) == picture) << "not the unbroken run's frame";
  }
  RemoveFolder(folder);
}

// Keys pressed faster than the show takes them each count: three quick Rights late in the show
// (where every jump replays minutes of it) go three scenes on, and three quick '.' three frames.
TEST_F(ShowInWindow, QuickPressesEachCount) {
  std::string folder = FreshFolder("quick");
  ASSERT_FALSE(folder.empty());
  std::string out = folder + "/out", err = folder + "/err";
  Window window = 0;
  pid_t pid = StartShow({"--start-at", "scene:40", "--scale", "1", "--mute"}, out, err, &window, {}, folder);
  ASSERT_NE(pid, 0);
  auto keys = [&](const std::string& names) {
    InWindow(window, "key --delay 1 " + names);
  };
  WaitForTitle(window, "scene 40 of 47", false);
  keys("space");
  WaitForTitle(window, "scene 40 of 47", true);
  keys("Right Right Right");
  WaitForTitle(window, "scene 43 of 47", true);
  keys("F12");
  std::vector<std::string> shots = WaitForScreenshots(folder, 1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].substr(0, 15), "plonkworthy-s43");
  // F12 is taken at once, the steps in turn: shots until the third step's frame is on screen.
  keys("period period period");
  char stepped[40];
  std::snprintf(stepped, sizeof stepped, "plonkworthy-s43-f%05d.png", std::stoi(shots[0].substr(17, 5)) + 3);
  bool found = false;
  for (int i = 0; i < 20 && !found; i++) {
    keys("F12");
    shots = WaitForScreenshots(folder, shots.size() + 1);
    found = std::find(shots.begin(), shots.end(), stepped) != shots.end();
  }
  EXPECT_TRUE(found) << "no picture of " << stepped << " after three steps";
  keys("Escape");
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "stderr: " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stderr: " << ReadFile(err);
  RemoveFolder(folder);
}

// A tune that never reaches the later scenes (the built-in one cut to two orders, which then
// starts over): Right at the last scene it reaches keeps the show there, and Escape ends it.
TEST_F(ShowInWindow, NoJumpToASceneTheTuneNeverReaches) {
  std::string folder = FreshFolder("short-tune");
  ASSERT_FALSE(folder.empty());
  std::vector<uint8_t> tune(MusicModule, MusicModule + MusicModuleBytes);
  tune[4] = 2;  // the song's length in orders
  std::string module = folder + "/two-orders.mxm";
  std::ofstream(module, std::ios::binary).write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
  std::string out = folder + "/out", err = folder + "/err";
  Window window = 0;
  pid_t pid = StartShow({"--module", module, "--scale", "1", "--mute"}, out, err, &window, {}, folder);
  ASSERT_NE(pid, 0);
  InWindow(window, "key space");
  WaitForTitle(window, "scene 1 of 47", true);
  InWindow(window, "key --delay 100 Right Right Right Right Right Right");
  std::string title = WaitForTitle(window, "scene", true);
  for (int i = 0; i < 20; i++, usleep(50000)) title = Screen->Title(window);
  EXPECT_NE(title.find("scene 4 of 47"), std::string::npos) << title;
  InWindow(window, "key Escape");
  int status = WaitFor(pid, 30);
  if (status == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "still running after Escape; stderr: " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stderr: " << ReadFile(err);
  RemoveFolder(folder);
}

// Pause and resume on SDL's disk audio driver, which writes what the device plays to a file:
// after the resume the sound is the unbroken run's from the sample of the frame held on screen
// (F12 names it), after a ramp of 10 ms, so picture and sound go on from the same instant.
TEST_F(ShowInWindow, AfterAPauseSoundAndPictureGoOnFromTheSameFrame) {
  std::string folder = FreshFolder("pause");
  ASSERT_FALSE(folder.empty());
  std::string unbroken = std::string(PLONK_BINARY) + " --headless --stop-at scene:8 --wav '" + folder + "/full.wav' >/dev/null";
  ASSERT_EQ(std::system(unbroken.c_str()), 0);
  std::string out = folder + "/out", err = folder + "/err";
  Window window = 0;
  pid_t pid = StartShow({"--start-at", "scene:5", "--scale", "1"}, out, err, &window,
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder + "/sound.raw"}, folder);
  ASSERT_NE(pid, 0);
  usleep(800000);
  InWindow(window, "key space sleep 0.5 key F12 sleep 0.5 key space sleep 1.5 key Escape");
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stderr: " << ReadFile(err);
  std::string e = ReadFile(err);
  size_t at = e.find("plonkworthy-s");
  ASSERT_NE(at, std::string::npos) << e;
  int64_t frame = std::stoll(e.substr(at + 17, 5));
  // The held frame's first sample, and a stretch of the unbroken sound after the ramp.
  int64_t sample = (frame * 1193182 / 70 * 48000 + 1193182 - 1) / 1193182;
  std::string full = ReadFile(folder + "/full.wav").substr(44), played = ReadFile(folder + "/sound.raw");
  ASSERT_GT(full.size(), size_t(sample + 480 + 4800) * 4);
  std::string stretch = full.substr(size_t(sample + 480) * 4, 4800 * 4);
  size_t found = played.find(stretch);
  ASSERT_NE(found, std::string::npos) << "the sound after the resume is not the held frame's";
  // Before it, the ramp: the same sound, quieter, from silence.
  EXPECT_EQ(found % 4, 0u);
  size_t rampStart = found - 480 * 4;
  int16_t first[2];
  std::memcpy(first, played.data() + rampStart, sizeof first);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[1], 0);
  RemoveFolder(folder);
}

TEST(NoDisplay, SaysVgaCardRequiredAndExitsOne) {
  std::string out = TempPath("nodisplay-out"), err = TempPath("nodisplay-err");
  pid_t pid = Spawn({PLONK_BINARY}, EnvironmentWithDisplay(""), out, err);
  ASSERT_NE(pid, 0);
  int status = WaitFor(pid, 20);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(err), "VGA Card required\n");
  EXPECT_EQ(ReadFile(out), "");
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// Fullscreen on a 1600x900 screen: the window covers the screen and the picture fills its
// height at 4:3 (1200x900, not the 960x720 of a whole multiple); toggled back, the window is
// where and as large as it was. With a window manager SDL asks it; without one the host moves
// the window over the screen itself.
class ShowInWindowFullscreen : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps/window-test.list)";
    if (GetParam() && !OnPath("openbox")) GTEST_SKIP() << "needs openbox (scripts/deps/window-test.list)";
    ASSERT_TRUE(screen.Start("1600x900x24")) << "Xvfb did not start";
    XSetErrorHandler(IgnoreXErrors);
    if (GetParam()) {
      ASSERT_TRUE(screen.StartWindowManager()) << "openbox did not start";
    }
  }

  // Waits until the window has the geometry given; false after 5 seconds.
  bool WaitForGeometry(Window window, int left, int top, int width, int height) {
    int l = 0, t = 0, w = 0, h = 0;
    for (int i = 0; i < 100; i++, usleep(50000)) {
      if (screen.Geometry(window, &l, &t, &w, &h) && l == left && t == top && w == width && h == height) return true;
    }
    ADD_FAILURE() << "window at " << l << "," << t << " " << w << "x" << h << ", not " << left << "," << top << " "
                  << width << "x" << height;
    return false;
  }

  void Toggle(Window window, const char* keys) {
    std::string command = "DISPLAY=" + screen.name + " xdotool windowfocus --sync " + std::to_string(window) +
                          " key " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  VirtualDisplay screen;
};

TEST_P(ShowInWindowFullscreen, FillsTheScreenAndComesBackWhole) {
  std::string out = TempPath("fs-out"), err = TempPath("fs-err");
  // From scene 5, whose warped texture covers the whole picture.
  pid_t pid = Spawn({PLONK_BINARY, "--mute", "--start-at", "scene:5"}, EnvironmentWithDisplay(screen.name), out, err);
  ASSERT_NE(pid, 0);
  Window window = 0;
  for (int i = 0; i < 300 && !window; i++, usleep(50000)) window = screen.Find("Plonkworthy");
  if (!window) {
    WaitFor(pid, 0);
    FAIL() << "no window; stderr: " << ReadFile(err);
  }
  int left = 0, top = 0, width = 0, height = 0;
  // The first window of that name may be replaced as the renderer starts: looked for again
  // until the one found has its size.
  for (int i = 0; i < 100 && width != 960; i++, usleep(50000)) {
    if (Window found = screen.Find("Plonkworthy")) window = found;
    screen.Geometry(window, &left, &top, &width, &height);
  }
  EXPECT_EQ(width, 960);  // 3 x 320x240 fits a 900-pixel-high desktop with its title bar
  EXPECT_EQ(height, 720);
  usleep(300000);
  screen.Geometry(window, &left, &top, &width, &height);

  for (const char* keys : {"F11", "alt+Return"}) {
    SCOPED_TRACE(keys);
    Toggle(window, keys);
    EXPECT_TRUE(WaitForGeometry(window, 0, 0, 1600, 900));
    // The picture fills its place, 1200x900 in the middle, and nothing is drawn outside it
    // (once the show has seen the new size).
    usleep(300000);
    int l = 0, t = 0, r = 0, b = 0;
    int left0 = 1600, top0 = 900, right0 = -1, bottom0 = -1;
    for (int i = 0; i < 5; i++, usleep(100000)) {
      if (!screen.LitArea(&l, &t, &r, &b)) continue;
      left0 = std::min(left0, l), top0 = std::min(top0, t), right0 = std::max(right0, r), bottom0 = std::max(bottom0, b);
    }
    EXPECT_EQ(left0, 200);
    EXPECT_EQ(right0, 1399);
    EXPECT_EQ(top0, 0);
    EXPECT_EQ(bottom0, 899);
    Toggle(window, keys);
    EXPECT_TRUE(WaitForGeometry(window, left, top, width, height));
  }
  kill(pid, SIGTERM);
  int status = WaitFor(pid, 30);
  ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "stderr: " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stderr: " << ReadFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// (testing::Bool() would meet Xlib's macro of that name.)
INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ShowInWindowFullscreen, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });
