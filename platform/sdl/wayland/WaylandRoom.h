// How much room the compositor gives a new window, asked through a toplevel that is never shown.
#pragma once

#include <optional>

#include "platform/core/Geometry.h"
#include "platform/sdl/wayland/WaylandGlobals.h"

namespace platform {

// What the compositor says of a new window's room, in logical units of the window's geometry
// (which holds a title bar the client draws, not one the compositor draws).
struct WaylandRoom {
  // The size the window should not exceed (xdg_toplevel.configure_bounds: kwin, mutter, sway
  // from 1.8): the output's area less the panels and the compositor's own decorations.
  std::optional<Size> Bounds;
  // The size the compositor gives a maximised window: its output's work area, where it maximises
  // (weston, kwin; not sway).
  std::optional<Size> Maximized;
  // Whether the compositor draws the title bar (xdg-decoration answered server-side: sway, kwin);
  // otherwise libdecor draws it inside the window's geometry (weston, cage with its defaults).
  bool CompositorDecorates = false;
};

// Asks through the globals' shell on their queue; nothing is known where the compositor does not
// answer or has no xdg-shell.
WaylandRoom AskWaylandRoom(const WaylandGlobals& globals);

}  // namespace platform
