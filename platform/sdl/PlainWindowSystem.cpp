// The window system with nothing of its own (Windows, and any SDL driver of Linux other than X11
// and Wayland): SDL's framebuffer, placed by the program, at the scale of the window's monitor.
#include <memory>

#include "platform/sdl/WindowSystem.h"

namespace platform {

namespace {

class PlainWindowSystem final : public WindowSystem {
 public:
  SDL_WindowFlags WindowFlags() const override { return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE; }
  std::vector<PresenterMaker> PresenterOrder() const override { return {MakeSurfacePresenter}; }
  // SDL gives the window class the executable's first icon group (16 to 256 pixels, square);
  // the program's one icon image would replace it with a single one that Windows squeezes.
  bool TakesIcon() const override { return false; }
  // Windows: the process is per-monitor DPI aware (its manifest), so SDL reports the dpi of the
  // window's monitor over 96 and leaves the window's size in pixels to us.
  double DesktopScale(SDL_Window* window) const override {
    return SDL_GetWindowDisplayScale(window);
  }
};

}  // namespace

std::unique_ptr<WindowSystem> MakePlainWindowSystem() {
  return std::make_unique<PlainWindowSystem>();
}

}  // namespace platform
