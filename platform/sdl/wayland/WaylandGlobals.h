// The compositor's globals the Wayland window system uses, bound in one pass over the registry.
#pragma once

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;

namespace platform {

// Everything is bound on a queue of the program's own, so that SDL's dispatching never sees the
// answers; the queue serves our presenter's buffers after. What the compositor lacks (or all,
// where it does not answer) stays null or false.
class WaylandGlobals {
 public:
  explicit WaylandGlobals(wl_display* display);
  ~WaylandGlobals();
  WaylandGlobals(const WaylandGlobals&) = delete;
  WaylandGlobals& operator=(const WaylandGlobals&) = delete;

  wl_display* Display = nullptr;
  wl_event_queue* Queue = nullptr;
  // Whether the compositor answered the registry's round trip.
  bool Answered = false;
  // The room probe's.
  wl_compositor* Compositor = nullptr;
  xdg_wm_base* Shell = nullptr;
  zxdg_decoration_manager_v1* Decorations = nullptr;
  // The presenter's.
  wl_shm* Shm = nullptr;
  // What the compositor offers for scaling, of the globals SDL itself binds.
  bool FractionalScale = false;
  bool Viewporter = false;
};

}  // namespace platform
