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

// The packer for one of SDL's pixel formats; an indexed surface is given the colour cube.
PixelPacker PackerFor(SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  if (SDL_ISPIXELFORMAT_INDEXED(f->format)) {
    if (f->palette == nullptr || f->BitsPerPixel != 8) {
      throw DrawError(std::string("the window's pixel format ") +
                      SDL_GetPixelFormatName(f->format) + " is not supported");
    }
    std::array<SDL_Color, CubeSize> colors{};
    std::array<uint32_t, CubeSize> cube{};
    for (int i = 0; i < CubeSize; ++i) {
      const Color c = PixelPacker::CubeColor(i);
      colors[static_cast<size_t>(i)] = {RedOf(c), GreenOf(c), BlueOf(c), 255};
      cube[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    }
    if (SDL_SetPaletteColors(f->palette, colors.data(), 0, CubeSize) != 0) {
      throw DrawError(SdlReason());
    }
    return PixelPacker::Indexed(1, cube);
  }
  return PixelPacker::Direct(f->BytesPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

class SurfacePresenter final : public SdlPresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : Window_(window) { Fetch(); }

  void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) override {
    if (Surface_ == nullptr) Fetch();
    if (SDL_MUSTLOCK(Surface_) && SDL_LockSurface(Surface_) != 0) throw DrawError(SdlReason());
    Rects_.clear();
    for (const Rect& area : areas) {
      const ScaledArea s = ScaleArea(area, scale, {Surface_->w, Surface_->h});
      if (s.Frame.Empty()) continue;
      auto* out = static_cast<uint8_t*>(Surface_->pixels) +
                  static_cast<ptrdiff_t>(s.Device.Y) * Surface_->pitch +
                  static_cast<ptrdiff_t>(s.Device.X) * Surface_->format->BytesPerPixel;
      Packer_->Pack(frame, s.Frame, scale, out, Surface_->pitch);
      Rects_.push_back({s.Device.X, s.Device.Y, s.Device.Width, s.Device.Height});
    }
    if (SDL_MUSTLOCK(Surface_)) SDL_UnlockSurface(Surface_);
    if (!Rects_.empty() && SDL_UpdateWindowSurfaceRects(Window_, Rects_.data(),
                                                        static_cast<int>(Rects_.size())) != 0) {
      throw DrawError(SdlReason());
    }
  }

  // SDL 2.26 replaces the window surface on a resize.
  void Invalidate() override { Surface_ = nullptr; }

 private:
  void Fetch() {
    Surface_ = SDL_GetWindowSurface(Window_);
    if (Surface_ == nullptr) throw DrawError(SdlReason());
    if (!Format_ || *Format_ != Surface_->format->format) {
      Packer_ = PackerFor(Surface_);
      Format_ = Surface_->format->format;
    }
  }

  SDL_Window* Window_;
  SDL_Surface* Surface_ = nullptr;
  std::optional<uint32_t> Format_;
  std::optional<PixelPacker> Packer_;
  std::vector<SDL_Rect> Rects_;
};

class RendererPresenter final : public SdlPresenter {
 public:
  explicit RendererPresenter(SDL_Window* window) : Window_(window) {
    // The texture is exactly the drawable's size, so nearest sampling copies it 1:1; it is
    // asked for all the same, in case a driver rounds the size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (Renderer_ == nullptr) throw DrawError(SdlReason());
  }
  ~RendererPresenter() override {
    if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
    SDL_DestroyRenderer(Renderer_);
  }

  void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) override {
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(Renderer_, &outW, &outH) != 0) throw DrawError(SdlReason());
    const int32_t deviceScale = DeviceScale(Window_, {outW, outH}, scale);
    const Rect whole = frame.Bounds();
    if (Texture_ == nullptr || outW != TextureSize_.Width || outH != TextureSize_.Height ||
        deviceScale != DeviceScale_) {
      Recreate({outW, outH});
      DeviceScale_ = deviceScale;
      areas = std::span(&whole, 1);  // a new texture starts empty
    }
    for (const Rect& area : areas) {
      const ScaledArea s = ScaleArea(area, deviceScale, TextureSize_);
      if (s.Frame.Empty()) continue;
      uint8_t* out = Staging_.data() + static_cast<ptrdiff_t>(s.Device.Y) * StagingPitch_ +
                     static_cast<ptrdiff_t>(s.Device.X) * 4;
      Packer_.Pack(frame, s.Frame, deviceScale, out, StagingPitch_);
      const SDL_Rect r{s.Device.X, s.Device.Y, s.Device.Width, s.Device.Height};
      if (SDL_UpdateTexture(Texture_, &r, out, static_cast<int>(StagingPitch_)) != 0) {
        throw DrawError(SdlReason());
      }
    }
    // The whole texture is drawn, because the renderer's buffers do not keep the last frame.
    if (SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr) != 0) throw DrawError(SdlReason());
    SDL_RenderPresent(Renderer_);
  }

 private:
  void Recreate(Size size) {
    if (Texture_ != nullptr) SDL_DestroyTexture(Texture_);
    Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 size.Width, size.Height);
    if (Texture_ == nullptr) throw DrawError(SdlReason());
    TextureSize_ = size;
    StagingPitch_ = static_cast<ptrdiff_t>(size.Width) * 4;
    Staging_.assign(static_cast<size_t>(StagingPitch_) * size.Height, 0);
  }

  SDL_Window* Window_;
  SDL_Renderer* Renderer_ = nullptr;
  SDL_Texture* Texture_ = nullptr;
  Size TextureSize_;
  int32_t DeviceScale_ = 0;
  std::vector<uint8_t> Staging_;
  ptrdiff_t StagingPitch_ = 0;
  const PixelPacker Packer_ = PixelPacker::Direct(4, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u);
};

}  // namespace

std::unique_ptr<SdlPresenter> MakeSurfacePresenter(SDL_Window* window) {
  return std::make_unique<SurfacePresenter>(window);
}

std::unique_ptr<SdlPresenter> MakeRendererPresenter(SDL_Window* window) {
  return std::make_unique<RendererPresenter>(window);
}

}  // namespace platform
