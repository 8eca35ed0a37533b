// A screenshot of a window with the frame its window manager gave it, as the screen shows it.
#pragma once

#include <optional>

#include "harness/XConnection.h"

namespace windows_e2e {

// What the screen shows of `window` and its window manager's frame (the window's ancestor that
// is a child of the root); nothing when it cannot be read.
std::optional<platform::Image> FramedShot(harness::XConnection& x, harness::WindowId window);

}  // namespace windows_e2e
