// The ways the SDL backend puts frames on screen; only the backend's own files include this.
#include "platform/sdl/SdlPresenter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/PixelPacker.h"
#include "platform/sdl/Printable.h"

namespace platform {

std::string SdlReason() {
  const char* reason = SDL_GetError();
  return reason != nullptr && *reason != '\0' ? Printable(reason) : "SDL gave no reason";
}

Rect PackArea(const PixelPacker& packer, const Image& frame, const Rect& area,
              const DeviceGeometry& geometry, uint8_t* pixels, ptrdiff_t pitch) {
  const int32_t scale = geometry.Scale();
  const Rect inFrame = Intersect(area, frame.Bounds());
  const Rect device = geometry.DeviceArea(inFrame);
  if (device.Empty()) return {};
  const int bytes = packer.BytesPerPixel();
  const ScaledArea whole = geometry.WholeBlocks(inFrame);
  if (!whole.Frame.Empty()) {
    packer.Pack(frame, whole.Frame, scale,
                pixels + whole.Device.Y * pitch + static_cast<ptrdiff_t>(whole.Device.X) * bytes,
                pitch);
  }
  // The cut blocks, one device pixel at a time: a band less than a block wide.
  const auto cut = [&](const Rect& band) {
    for (int32_t y = band.Y; y < band.Bottom(); ++y) {
      for (int32_t x = band.X; x < band.Right(); ++x) {
        packer.Pack(frame, {x / scale, y / scale, 1, 1}, 1,
                    pixels + y * pitch + static_cast<ptrdiff_t>(x) * bytes, pitch);
      }
    }
  };
  const int32_t wholeRight = whole.Frame.Empty() ? device.X : whole.Device.Right();
  const int32_t wholeBottom = whole.Frame.Empty() ? device.Y : whole.Device.Bottom();
  cut({wholeRight, device.Y, device.Right() - wholeRight, device.Height});
  cut({device.X, wholeBottom, wholeRight - device.X, device.Bottom() - wholeBottom});
  return device;
}

namespace {

// The packer for one of SDL's pixel formats; SDL 3 gives windows no indexed formats.
std::optional<PixelPacker> PackerFor(SDL_PixelFormat format) {
  const SDL_PixelFormatDetails* f = SDL_GetPixelFormatDetails(format);
  if (f == nullptr || SDL_ISPIXELFORMAT_INDEXED(format) || f->bytes_per_pixel < 1 ||
      f->bytes_per_pixel > 4) {
    return std::nullopt;
  }
  return PixelPacker::Direct(f->bytes_per_pixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

class SurfacePresenter final : public SdlPresenter {
 public:
  SurfacePresenter(SDL_Window* window, SDL_PixelFormat format, PixelPacker packer)
      : Window_(window), Format_(format), Packer_(packer) {}

  void Present(const Image& frame, std::span<const Rect> areas,
               const DeviceGeometry& geometry) override {
    // SDL keeps the surface until the window's size changes, and makes a new one then.
    SDL_Surface* surface = SDL_GetWindowSurface(Window_);
    if (surface == nullptr) throw DrawError(SdlReason());
    if (surface->format != Format_) {
      auto packer = PackerFor(surface->format);
      if (!packer) {
        throw DrawError(std::string("the window's pixel format ") +
                        SDL_GetPixelFormatName(surface->format) + " is not supported");
      }
      Packer_ = *packer;
      Format_ = surface->format;
    }
    if (SDL_MUSTLOCK(surface) && !SDL_LockSurface(surface)) throw DrawError(SdlReason());
    // SDL sizes its framebuffer itself: the window's device size on X11 and Windows, its own
    // pixel size on Wayland, which at a fractional scale can differ. What is written stays
    // inside the framebuffer.
    const DeviceGeometry target(geometry.Scale(), geometry.PerPoint(), {surface->w, surface->h});
    Rects_.clear();
    for (const Rect& area : areas) {
      const Rect device = PackArea(Packer_, frame, area, target,
                                   static_cast<uint8_t*>(surface->pixels), surface->pitch);
      if (!device.Empty()) Rects_.push_back({device.X, device.Y, device.Width, device.Height});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!Rects_.empty() &&
        !SDL_UpdateWindowSurfaceRects(Window_, Rects_.data(), static_cast<int>(Rects_.size()))) {
      throw DrawError(SdlReason());
    }
  }

 private:
  SDL_Window* Window_;
  SDL_PixelFormat Format_;
  PixelPacker Packer_;
  std::vector<SDL_Rect> Rects_;
};

}  // namespace

// Asks for the framebuffer once in advance, so that a missing one or an unsupported format comes
// back as a reason here and not as a DrawError at the first frame.
PresenterResult MakeSurfacePresenter(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return CannotServe("SDL's framebuffer: " + SdlReason());
  auto packer = PackerFor(surface->format);
  if (!packer) {
    return CannotServe(std::string("SDL's framebuffer: its pixel format ") +
                       SDL_GetPixelFormatName(surface->format) + " is not supported");
  }
  return {std::make_unique<SurfacePresenter>(window, surface->format, *packer), {}};
}

}  // namespace platform
