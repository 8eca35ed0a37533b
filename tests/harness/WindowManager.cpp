// A window manager on a test's X server (openbox, or IceWM with its task bar): started, waited
// for until it manages the screen, and stopped.
#include "harness/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/Timing.h"

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// A window manager of the EWMH kind names its check window on the root once it manages the
// screen; windows mapped before that would go unframed.
bool Managing(Display* display) {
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

}  // namespace

WindowManager::WindowManager(XServer& server, WindowManagerKind kind)
    : Process_({.Argv = {ProgramOf(kind)},
                .Environment = CleanEnvironment({"DISPLAY=" + server.DisplayName()}),
                .StdoutFd = Log_.Descriptor(),
                .StderrFd = Log_.Descriptor()}) {
  const auto deadline = Clock::now() + ServerStartTimeout;
  while (!Managing(server.X().Native())) {
    if (!Process_.Running()) {
      throw std::runtime_error(std::string(ProgramOf(kind)) + " ended at start-up:\n" +
                               Log_.Contents());
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error(std::string(ProgramOf(kind)) + " did not take the screen within " +
                               std::to_string(ServerStartTimeout.count()) + " ms:\n" +
                               Log_.Contents());
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

}  // namespace harness
