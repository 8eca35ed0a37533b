// The X11 window system: Xlib's error reports, the screen's visual, the desktop's scale, and
// drawing into any visual.
#pragma once

#include <memory>
#include <string>

#include "platform/sdl/Desktop.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {

// Before SDL_Init, when X11 is to be tried: takes over Xlib's error reports and prepares the
// screen DISPLAY names for SDL, on a connection to keep until SDL_Init has returned (nothing
// when the display cannot be reached). Throws std::runtime_error ("cannot open the window:
// ...") for a screen SDL cannot draw on.
[[nodiscard]] std::unique_ptr<VideoHold> PrepareX11Video();

// The local socket of an X display named ":N" or "unix:N", empty for others (remote ones).
std::string X11SocketPath(const std::string& display);

std::unique_ptr<WindowSystem> MakeX11WindowSystem();

}  // namespace platform
