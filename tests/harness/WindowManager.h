// openbox on a test's X server: started, waited for until it manages the screen, and stopped.
#pragma once

#include <optional>

#include "harness/Process.h"
#include "harness/XServer.h"

namespace harness {

class WindowManager {
 public:
  // Throws std::runtime_error when openbox has not taken the screen within a few seconds.
  explicit WindowManager(XServer& server);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  CaptureFile Log_;
  ChildProcess Process_;
};

}  // namespace harness
