// The Wayland window system: our own shared-memory buffers, the compositor's scale and
// placement, and what it takes to bring a window on screen.
#include "platform/sdl/wayland/WaylandWindowSystem.h"

#include "platform/sdl/wayland/WaylandPresenter.h"

namespace platform {

namespace {

class WaylandWindowSystem final : public WindowSystem {
 public:
  WaylandWindowSystem() {
    // Quirk 14: SDL has started, so libdecor is already in use where the compositor offers no
    // decorations of its own (weston). Where it offers them, a compositor that answers with
    // client-side ones (cage, by default) would make SDL 3.2 tear the toplevel down to map it
    // again through libdecor, and it never comes back; it is left undecorated instead.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  }

  // The compositor scales: with high pixel density the window's pixels are the output's, and
  // the presenters fill them with whole blocks.
  SDL_WindowFlags WindowFlags() const override {
    return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  }

  // Wayland lets the compositor place windows.
  bool PlacesWindow() const override { return false; }

  std::vector<PresenterMaker> PresenterOrder() const override {
    // Quirk 3: SDL 3.2 has no Wayland framebuffer of its own (its window surface goes through a
    // GL texture, and loads EGL and Mesa), so our own shared-memory buffers come first.
    return {MakeWaylandPresenter, MakeSurfacePresenter};
  }
};

}  // namespace

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem() {
  return std::make_unique<WaylandWindowSystem>();
}

}  // namespace platform
