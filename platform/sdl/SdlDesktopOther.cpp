// What the SDL backend does on systems with one window system of their own (Windows, the
// browser): SDL chooses the driver, and its own reasons explain any failure.
#include "platform/sdl/SdlDesktop.h"

namespace platform {

void PrepareVideo() {}

std::string NoDisplayReason() {
  return SdlReason();
}

QuietLibraries::QuietLibraries() = default;
QuietLibraries::~QuietLibraries() = default;

void TakeOverErrorReports() {}

bool WindowDestroyed(SDL_Window*) {
  return false;
}

std::optional<std::string> TakeWindowSystemError() {
  return std::nullopt;
}

int32_t DesktopScale(SDL_Window*) {
  return 1;
}

std::unique_ptr<SdlPresenter> MakeNativePresenter(SDL_Window*) {
  return nullptr;
}

void PrepareWindow(SDL_Window*) {}

bool DisplayAnnounced() {
  return true;
}

}  // namespace platform
