// The Wayland window system: our own shared-memory buffers, the compositor's scale and
// placement, and what it takes to bring a window on screen.
#include "platform/sdl/wayland/WaylandWindowSystem.h"

#include <poll.h>
#include <wayland-client.h>

#include "platform/sdl/wayland/WaylandPresenter.h"

namespace platform {

namespace {

class WaylandWindowSystem final : public WindowSystem {
 public:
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

  // Quirk 15: a compositor that goes away (killed, crashed) makes SDL send its quit event, as a
  // close would; the connection tells the two apart. SDL marks a failed read in it; a failed write
  // (the compositor gone while we drew) leaves only the socket's hang-up to see.
  std::optional<std::string> TakeError() override {
    if (Reported_) return std::nullopt;
    auto* display = static_cast<wl_display*>(SDL_GetPointerProperty(
        SDL_GetGlobalProperties(), SDL_PROP_GLOBAL_VIDEO_WAYLAND_WL_DISPLAY_POINTER, nullptr));
    if (display == nullptr) return std::nullopt;
    pollfd socket{wl_display_get_fd(display), 0, 0};
    const bool hungUp = poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR)) != 0;
    if (wl_display_get_error(display) == 0 && !hungUp) return std::nullopt;
    Reported_ = true;
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    return std::string("the connection to the display ") +
           (name != nullptr && *name != '\0' ? name : "wayland-0") + " was lost";
  }

 private:
  bool Reported_ = false;
};

}  // namespace

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem() {
  return std::make_unique<WaylandWindowSystem>();
}

}  // namespace platform
