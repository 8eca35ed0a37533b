// Around SDL's start on Linux desktops: X11 or Wayland, tried only where announced, and told
// apart once SDL has started.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/sdl/Desktop.h"
#include "platform/sdl/wayland/WaylandWindowSystem.h"
#include "platform/sdl/x11/X11WindowSystem.h"

namespace platform {

namespace {

bool Announced(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

// libwayland finds a relative WAYLAND_DISPLAY in XDG_RUNTIME_DIR, and prints an error line of
// its own when that is missing; such a display is not tried at all.
bool WaylandReachable() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return (display != nullptr && display[0] == '/') || (runtime != nullptr && runtime[0] == '/');
}

}  // namespace

void PrepareVideo() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr) {
    if (SDL_strcasecmp(asked, "wayland") == 0 && !WaylandReachable()) {
      throw CannotOpen("XDG_RUNTIME_DIR is not set, so the Wayland display cannot be reached");
    }
    if (SDL_strcasecmp(asked, "x11") == 0 && Announced("DISPLAY")) PrepareX11Video();
    return;
  }
  // Quirk 1: only the window systems that announce themselves are tried: SDL would otherwise
  // try each in turn and let their libraries print to stderr.
  std::string drivers;
  if (Announced("DISPLAY")) drivers = "x11";
  if (Announced("WAYLAND_DISPLAY") && WaylandReachable()) {
    drivers += drivers.empty() ? "wayland" : ",wayland";
  }
  if (drivers.empty()) {
    if (Announced("WAYLAND_DISPLAY")) {
      throw CannotOpen(
          "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not, so the Wayland "
          "display cannot be reached");
    }
    throw CannotOpen("no display found (DISPLAY is not set)");
  }
  if (Announced("DISPLAY")) PrepareX11Video();
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, drivers.c_str());
}

std::string NoDisplayReason() {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return SdlReason();
  const char* variable = Announced("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
  return std::string("no display found at ") + variable + "=" + SDL_getenv(variable);
}

std::unique_ptr<WindowSystem> DecideWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) return MakeX11WindowSystem();
  if (driver != nullptr && std::strcmp(driver, "wayland") == 0) return MakeWaylandWindowSystem();
  return MakePlainWindowSystem();
}

bool DisplayAnnounced() {
  return Announced("DISPLAY") || Announced("WAYLAND_DISPLAY");
}

QuietLibraries::QuietLibraries() {
  std::fflush(stderr);
  Saved_ = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (Saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietLibraries::~QuietLibraries() {
  if (Saved_ < 0) return;
  std::fflush(stderr);
  dup2(Saved_, STDERR_FILENO);
  close(Saved_);
}

}  // namespace platform
