// A window manager on a test's X server (openbox, or IceWM with its task bar): started, waited
// for until it frames windows, and stopped.
#pragma once

#include <optional>

#include "harness/Process.h"
#include "harness/XServer.h"

namespace harness {

enum class WindowManagerKind { Openbox, IceWm };

class WindowManager {
 public:
  // Throws std::runtime_error when it frames no window within a few seconds.
  explicit WindowManager(XServer& server, WindowManagerKind kind = WindowManagerKind::Openbox);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  CaptureFile Log_;
  ChildProcess Process_;
};

}  // namespace harness
