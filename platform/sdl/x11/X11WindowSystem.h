// The X11 window system: Xlib's error reports, the screen's visual, the desktop's scale, and
// drawing into any visual.
#pragma once

#include <memory>

#include "platform/sdl/WindowSystem.h"

namespace platform {

// Before SDL_Init, when X11 is to be tried: takes over Xlib's error reports and prepares the
// screen DISPLAY names for SDL. Throws std::runtime_error ("cannot open the window: ...") for a
// screen SDL cannot draw on.
void PrepareX11Video();

std::unique_ptr<WindowSystem> MakeX11WindowSystem();

}  // namespace platform
