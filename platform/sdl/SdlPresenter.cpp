// The ways the SDL backend puts frames on screen; only the backend's own files include this.
#include "platform/sdl/SdlPresenter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/PixelPacker.h"

namespace platform {

std::string SdlReason() {
  const char* reason = SDL_GetError();
  return reason != nullptr && *reason != '\0' ? reason : "SDL gave no reason";
}

int32_t DeviceScale(SDL_Window* window, Size drawable, int32_t scale) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  return scale * std::max(1, width > 0 ? drawable.Width / width : 1);
}

ScaledArea ScaleArea(const Rect& area, int32_t scale, Size target) {
  const Rect fits{0, 0, target.Width / scale, target.Height / scale};
  const Rect frame = Intersect(area, fits);
  return {frame, {frame.X * scale, frame.Y * scale, frame.Width * scale, frame.Height * scale}};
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

  void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) override {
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
    const int32_t deviceScale = DeviceScale(Window_, {surface->w, surface->h}, scale);
    if (SDL_MUSTLOCK(surface) && !SDL_LockSurface(surface)) throw DrawError(SdlReason());
    Rects_.clear();
    for (const Rect& area : areas) {
      const ScaledArea s = ScaleArea(area, deviceScale, {surface->w, surface->h});
      if (s.Frame.Empty()) continue;
      auto* out = static_cast<uint8_t*>(surface->pixels) +
                  static_cast<ptrdiff_t>(s.Device.Y) * surface->pitch +
                  static_cast<ptrdiff_t>(s.Device.X) * Packer_.BytesPerPixel();
      Packer_.Pack(frame, s.Frame, deviceScale, out, surface->pitch);
      Rects_.push_back({s.Device.X, s.Device.Y, s.Device.Width, s.Device.Height});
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
