// The ways the SDL backend puts frames on screen; only the backend's own files include this.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/core/DeviceGeometry.h"
#include "platform/core/Geometry.h"
#include "platform/core/Image.h"
#include "platform/core/PixelPacker.h"
#include "platform/sdl/Sdl.h"

namespace platform {

// Puts parts of the composed client area on screen.
class SdlPresenter {
 public:
  virtual ~SdlPresenter() = default;
  // Shows `areas` of `frame` as `geometry` lays them on the window's device pixels. Throws
  // DrawError when the window system fails while it draws (a lost connection).
  virtual void Present(const Image& frame, std::span<const Rect> areas,
                       const DeviceGeometry& geometry) = 0;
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

// Writes `area` of `frame` in blocks into `pixels` (laid out as `geometry` says, `pitch` bytes a
// row): the whole blocks, and where a window is not a whole number of blocks (a fractional
// desktop scale), the parts of the blocks its right and bottom edges cut. Returns the device
// rectangle written, empty when nothing of the area is inside.
Rect PackArea(const PixelPacker& packer, const Image& frame, const Rect& area,
              const DeviceGeometry& geometry, uint8_t* pixels, ptrdiff_t pitch);

}  // namespace platform
