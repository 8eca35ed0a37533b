// The ways the SDL backend puts frames on screen; only the backend's own files include this.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/core/Image.h"
#include "platform/sdl/Sdl.h"

namespace platform {

// Puts parts of the composed client area on screen.
class SdlPresenter {
 public:
  virtual ~SdlPresenter() = default;
  // Shows `areas` of `frame`, each frame pixel as a `scale` x `scale` block of device pixels.
  // Throws DrawError when the window system fails while it draws (a lost connection).
  virtual void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) = 0;
};

class DrawError : public std::runtime_error {
 public:
  explicit DrawError(const std::string& reason) : std::runtime_error("cannot draw: " + reason) {}
};

// A presenter that serves the window, or why none could be made: an expected answer on some
// screens (SDL has no framebuffer for a 10-bit visual, say), so no exception.
struct PresenterResult {
  std::unique_ptr<SdlPresenter> Presenter;
  std::string Reason;
};

inline PresenterResult CannotServe(std::string reason) {
  return {nullptr, std::move(reason)};
}

// SDL's error text, or a plain statement when SDL left it empty.
std::string SdlReason();

// The window's own framebuffer (SDL_GetWindowSurface), where the video driver gives one in a
// direct-colour format.
PresenterResult MakeSurfacePresenter(SDL_Window* window);

// How many device pixels a frame pixel covers in a drawable of `drawable` pixels: the backend's
// own `scale` times the compositor's, which gives a window a drawable that many times larger
// than the window.
int32_t DeviceScale(SDL_Window* window, Size drawable, int32_t scale);

// The device-pixel rectangle of a frame area, and the part of the area that fits inside
// `target` device pixels: blocks that would reach past its edge are left out.
struct ScaledArea {
  Rect Frame;
  Rect Device;
};
ScaledArea ScaleArea(const Rect& area, int32_t scale, Size target);

}  // namespace platform
