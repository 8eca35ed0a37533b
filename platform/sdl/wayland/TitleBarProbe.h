// Who draws a window's title bar on the Wayland compositor, asked before SDL starts.
#pragma once

namespace platform {

enum class TitleBarDrawer {
  Compositor,  // server-side decorations (sway, kwin)
  Client,      // the window's own, through libdecor (weston, cage with its defaults)
  Unknown,     // the compositor could not be asked
};

// Asks the compositor WAYLAND_DISPLAY names with a toplevel that is never mapped (it gets no
// buffer), as SDL would ask for its window.
TitleBarDrawer AskWhoDrawsTheTitleBar();

}  // namespace platform
