// A weston compositor nested in an X server as one of its windows, for Wayland clients.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/RuntimeDirectory.h"
#include "platform/core/Geometry.h"

namespace harness {

struct WestonOptions {
  platform::Size Output{1024, 768};
  std::string Shell = "kiosk-shell.so";
  std::vector<std::string> ExtraArguments;
  // With weston's Xwayland, whose display the client's environment then names as well, as on a
  // desktop.
  bool Xwayland = false;
};

class NestedWeston {
 public:
  // Starts weston's X11 backend with the pixman renderer on `display` (":N") in a runtime
  // directory of its own, and waits until its socket is there; throws std::runtime_error
  // with weston's own messages when it does not come up.
  explicit NestedWeston(const std::string& display, const WestonOptions& options = {});
  // Stops weston (SIGTERM, then SIGKILL at a deadline) before its directory goes.
  ~NestedWeston();
  NestedWeston(const NestedWeston&) = delete;
  NestedWeston& operator=(const NestedWeston&) = delete;

  const std::string& SocketName() const { return Socket_; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY, for a client's environment, and DISPLAY with
  // Xwayland.
  std::vector<std::string> ClientEnvironment() const;
  // The display of weston's Xwayland (":N"); empty without one.
  const std::string& XwaylandDisplay() const { return XwaylandDisplay_; }
  // What weston has written so far.
  std::string Log() const { return Log_.Contents(); }
  // A signal to weston itself (SIGSTOP, SIGCONT, SIGKILL), for tests of a compositor that
  // stops answering or dies.
  void Signal(int signal) { Process_->Signal(signal); }

 private:
  RuntimeDirectory Runtime_;
  std::string Socket_ = "masked-sprite-wayland";
  std::string XwaylandDisplay_;
  CaptureFile Log_;
  std::unique_ptr<ChildProcess> Process_;
};

}  // namespace harness
