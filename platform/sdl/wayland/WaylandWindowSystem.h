// The Wayland window system: our own shared-memory buffers, the compositor's scale and
// placement, and what it takes to bring a window on screen.
#pragma once

#include <memory>

#include "platform/sdl/WindowSystem.h"

namespace platform {

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem();

}  // namespace platform
