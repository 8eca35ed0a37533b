// The ways the SDL backend puts frames on screen; only the backend's own files include this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/core/Image.h"

namespace platform {

// Puts parts of the composed client area on screen. Whatever fails throws DrawError.
class SdlPresenter {
 public:
  virtual ~SdlPresenter() = default;
  // Shows `areas` of `frame`, each frame pixel as a `scale` x `scale` block of device pixels.
  virtual void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) = 0;
  // The window's size changed: what the presenter draws into must be fetched again.
  virtual void Invalidate() {}
};

class DrawError : public std::runtime_error {
 public:
  explicit DrawError(const std::string& reason) : std::runtime_error("cannot draw: " + reason) {}
};

// SDL's error text, or a plain statement when SDL left it empty.
std::string SdlReason();

// The window's own framebuffer, where the video driver has one (X11 for the visuals SDL knows,
// Windows, the browser). Throws DrawError when the driver has none for this window.
std::unique_ptr<SdlPresenter> MakeSurfacePresenter(SDL_Window* window);

// An SDL renderer with one streaming texture the size of the window's drawable, copied 1:1
// with no filtering; for drivers without a framebuffer (Wayland).
std::unique_ptr<SdlPresenter> MakeRendererPresenter(SDL_Window* window);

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
