// The window system with nothing of its own (Windows): SDL's framebuffer, placed by the program.
#include <memory>

#include "platform/sdl/WindowSystem.h"

namespace platform {

namespace {

class PlainWindowSystem final : public WindowSystem {
 public:
  SDL_WindowFlags WindowFlags() const override { return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE; }
  std::vector<PresenterMaker> PresenterOrder() const override { return {MakeSurfacePresenter}; }
};

}  // namespace

std::unique_ptr<WindowSystem> MakePlainWindowSystem() {
  return std::make_unique<PlainWindowSystem>();
}

}  // namespace platform
