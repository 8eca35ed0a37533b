// A window manager on a test's X server (openbox, or IceWM with its task bar): started, waited
// for until it frames windows, and stopped.
#include "harness/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/Timing.h"

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// A window manager of the EWMH kind names its check window on the root once it has taken the
// screen; windows mapped before that would go unframed.
bool Annexed(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

const char* ProgramOf(WindowManagerKind kind) {
  return kind == WindowManagerKind::IceWm ? "icewm" : "openbox";
}

// A window of the tests', mapped until the window manager has mapped it in its frame, then
// destroyed. Openbox drops the map requests that come while it starts up, after it has named its
// check window: the request is made again until one is taken.
class Probe {
 public:
  explicit Probe(Display* display)
      : Display_(display),
        Window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0)) {
    Map();
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  ~Probe() {
    XDestroyWindow(Display_, Window_);
    XSync(Display_, False);
  }

  bool Mapped() {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Display_, Window_, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      return true;
    }
    if (Clock::now() - Requested_ >= RequestInterval) Map();
    return false;
  }

 private:
  static constexpr std::chrono::milliseconds RequestInterval{100};

  void Map() {
    XMapWindow(Display_, Window_);
    XFlush(Display_);
    Requested_ = Clock::now();
  }

  Display* Display_;
  Window Window_;
  Clock::time_point Requested_;
};

}  // namespace

WindowManager::WindowManager(XServer& server, WindowManagerKind kind)
    : Process_({.Argv = {ProgramOf(kind)},
                .Environment = CleanEnvironment({"DISPLAY=" + server.DisplayName()}),
                .StdoutFd = Log_.Descriptor(),
                .StderrFd = Log_.Descriptor()}) {
  // Openbox names its check window before it reads its theme, fonts and menus, and a window
  // mapped meanwhile is never framed nor shown: on a fresh machine with a busy disk that took
  // longer than the program's own start. The window manager is ready once a window of the
  // tests' own is mapped in its frame.
  Display* display = server.X().Native();
  const auto deadline = Clock::now() + ServerStartTimeout;
  std::optional<Probe> probe;
  while (!probe || !probe->Mapped()) {
    if (!probe && Annexed(display)) probe.emplace(display);
    if (!Process_.Running()) {
      throw std::runtime_error(std::string(ProgramOf(kind)) + " ended at start-up:\n" +
                               Log_.Contents());
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error(std::string(ProgramOf(kind)) +
                               (probe ? " took the screen but framed no window within "
                                      : " did not take the screen within ") +
                               std::to_string(ServerStartTimeout.count()) + " ms:\n" +
                               Log_.Contents());
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

}  // namespace harness
