// Around SDL's start on systems with one window system of their own (Windows): SDL chooses the
// driver, and its own reasons explain any failure.
#include "platform/sdl/Desktop.h"

namespace platform {

std::unique_ptr<VideoHold> PrepareVideo() {
  return nullptr;
}

std::string NoDisplayReason() {
  return SdlReason();
}

std::unique_ptr<WindowSystem> DecideWindowSystem() {
  return MakePlainWindowSystem();
}

QuietLibraries::QuietLibraries() = default;
QuietLibraries::~QuietLibraries() = default;

}  // namespace platform
