// sway, cage or kwin nested in an X server as one of its windows, for Wayland clients: one way of
// starting each, with the user, runtime directory and settings it needs.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/Process.h"
#include "harness/RuntimeDirectory.h"
#include "harness/UnprivilegedUser.h"
#include "harness/XConnection.h"
#include "platform/core/Geometry.h"

namespace harness {

class XServer;

enum class CompositorKind { Sway, Cage, Kwin };

// How sway lays the program's window out: floating at its own size without a border (the
// output's background around it), floating with sway's title bar and border, or tiled as sway
// does by default.
enum class SwayWindow { FloatingBare, Floating, Tiled };

std::string_view NameOf(CompositorKind kind);

struct CompositorOptions {
  CompositorKind Kind = CompositorKind::Sway;
  // The output's size in device pixels, which is also the size of its X window.
  platform::Size Output{1200, 1100};
  // The output's scale (sway and kwin; cage is always started with its defaults).
  double Scale = 1.0;
  // sway only: with its Xwayland, whose display the client's environment then names as well,
  // as on a desktop.
  bool Xwayland = false;
  SwayWindow Window = SwayWindow::FloatingBare;
  // sway only: a second output of the same size at this scale, right of the first (its X
  // window beside the first's); none at 0.
  double SecondScale = 0;
};

// The compositor is not installed, or cannot start in this environment; tests skip on it.
class CompositorUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NestedCompositor {
 public:
  // Starts the compositor on `server` with the X11 backend and software rendering, as an
  // unprivileged user when the tests run as root, and waits until its socket and its output
  // window are there. Throws CompositorUnavailable when it is not installed (or, for kwin,
  // cannot start here), std::runtime_error with its own messages when it does not come up.
  NestedCompositor(XServer& server, const CompositorOptions& options);
  // Stops the compositor (SIGTERM, then SIGKILL at a deadline) before its directories go.
  ~NestedCompositor();
  NestedCompositor(const NestedCompositor&) = delete;
  NestedCompositor& operator=(const NestedCompositor&) = delete;

  CompositorKind Kind() const { return Options_.Kind; }
  double Scale() const { return Options_.Scale; }
  // The output's size in device pixels, as its window has it.
  platform::Size OutputSize() const { return Options_.Output; }
  // The X window that shows the compositor's output, in device pixels.
  WindowId OutputWindow() const { return Output_; }
  // With a second output, the X window of the other one; which of the two shows which output
  // is up to the compositor (a test tells them apart by what they show). 0 without one.
  WindowId OtherOutputWindow() const { return Second_; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY, for a client's environment, and DISPLAY with
  // Xwayland. Root reaches the socket of another user's directory; an ordinary user runs the
  // compositor as itself.
  std::vector<std::string> ClientEnvironment() const;
  // The display of sway's Xwayland (":N"); empty without one.
  const std::string& XwaylandDisplay() const { return XwaylandDisplay_; }
  // What the compositor has written so far.
  std::string Log() const { return Log_.Contents(); }
  void Signal(int signal) { Process_->Signal(signal); }
  // sway only: swaymsg with `arguments` on this sway's IPC socket ("output", "*", "scale",
  // "1.5"); what it printed, and its status.
  CommandResult SwayMessage(const std::vector<std::string>& arguments) const;

 private:
  std::vector<std::string> Command(const std::string& display);
  // The output settings kwin 6 takes the output's scale from, in the compositor's home.
  void WriteKwinOutputConfig();
  void WaitUntilUp(XServer& server);
  // Where the client started by sway's configuration writes its Xwayland's display.
  std::filesystem::path XwaylandFile() const;

  CompositorOptions Options_;
  UnprivilegedUser User_;
  RuntimeDirectory Runtime_{"masked-sprite-compositor"};
  // The compositor's home: its configuration and whatever it writes for itself.
  RuntimeDirectory Home_{"masked-sprite-compositor-home"};
  std::string Socket_;
  std::string SwaySocket_;
  std::string XwaylandDisplay_;
  CaptureFile Log_;
  // cage runs one client of its own and ends with it: a `cat` on this pipe, which ends when
  // the pipe is closed, by the destructor or by this process ending.
  int KeepAlive_[2] = {-1, -1};
  std::unique_ptr<ChildProcess> Process_;
  WindowId Output_ = 0;
  WindowId Second_ = 0;
};

}  // namespace harness
