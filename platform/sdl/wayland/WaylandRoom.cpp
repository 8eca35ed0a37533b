// How much room the compositor gives a new window, asked through a toplevel that is never shown.
#include "platform/sdl/wayland/WaylandRoom.h"

#include <wayland-client.h>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

namespace {

// The answers come with the reply to the first commit; a compositor that sends the decoration's
// mode apart gets one more round trip.
constexpr int MostRoundTrips = 3;

struct Probe {
  bool Configured = false;
  bool DecorationAnswered = false;
  WaylandRoom Room;
};

void OnSurfaceConfigure(void* data, xdg_surface*, uint32_t) {
  static_cast<Probe*>(data)->Configured = true;
}
const xdg_surface_listener SurfaceListener = {OnSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                         wl_array* states) {
  auto* probe = static_cast<Probe*>(data);
  bool maximized = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    maximized = maximized || state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED;
  }
  if (maximized && width > 0 && height > 0) probe->Room.Maximized = Size{width, height};
}
void OnToplevelClose(void*, xdg_toplevel*) {}
void OnToplevelBounds(void* data, xdg_toplevel*, int32_t width, int32_t height) {
  // 0 x 0 says the bounds are not known.
  if (width > 0 && height > 0) static_cast<Probe*>(data)->Room.Bounds = Size{width, height};
}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener ToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                OnToplevelBounds, OnToplevelCapabilities};

void OnDecorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
  auto* probe = static_cast<Probe*>(data);
  probe->DecorationAnswered = true;
  probe->Room.CompositorDecorates = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}
const zxdg_toplevel_decoration_v1_listener DecorationListener = {OnDecorationMode};

}  // namespace

WaylandRoom AskWaylandRoom(const WaylandGlobals& globals) {
  Probe probe;
  wl_display* display = globals.Display;
  wl_event_queue* queue = globals.Queue;
  if (globals.Compositor != nullptr && globals.Shell != nullptr) {
    // The window as the program's own is made: decorations asked of the compositor (as libdecor
    // asks them), and maximised, so that the first configure carries the work area where the
    // compositor maximises. Nothing is ever attached, so nothing is shown.
    wl_surface* surface = wl_compositor_create_surface(globals.Compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(globals.Shell, surface);
    xdg_surface_add_listener(shellSurface, &SurfaceListener, &probe);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &probe);
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    if (globals.Decorations != nullptr) {
      decoration =
          zxdg_decoration_manager_v1_get_toplevel_decoration(globals.Decorations, toplevel);
      zxdg_toplevel_decoration_v1_add_listener(decoration, &DecorationListener, &probe);
      zxdg_toplevel_decoration_v1_set_mode(decoration,
                                           ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    xdg_toplevel_set_maximized(toplevel);
    wl_surface_commit(surface);
    for (int trip = 0; trip < MostRoundTrips; ++trip) {
      if (wl_display_roundtrip_queue(display, queue) < 0) break;
      if (probe.Configured && (decoration == nullptr || probe.DecorationAnswered)) break;
    }
    if (decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration);
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shellSurface);
    wl_surface_destroy(surface);
  }
  if (display != nullptr) wl_display_flush(display);
  return probe.Room;
}

}  // namespace platform
