// Drawing into an X11 window with XPutImage, straight from the composed frame where it can.
#include "platform/sdl/x11/X11Presenter.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/PixelPacker.h"

// Xlib comes last: its macros (None, Bool, Status) would rename things in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

constexpr int ImagePadBits = 32;

// Depth alone does not give the pixel size: a depth of 24 is commonly stored in 32 bits. The
// server's pixmap formats tell, and a depth they do not list, or a list that cannot be had, gives
// 0, which MakeX11Presenter turns down.
int BitsPerPixelOfDepth(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  return bits;
}

class X11Presenter final : public SdlPresenter {
 public:
  X11Presenter(Display* display, Window id, Visual* visual, int depth, PixelPacker packer)
      : Display_(display),
        Id_(id),
        Visual_(visual),
        Depth_(depth),
        Packer_(packer),
        Gc_(XCreateGC(display, id, 0, nullptr)) {}
  ~X11Presenter() override { XFreeGC(Display_, Gc_); }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  void Present(const Image& frame, std::span<const Rect> areas,
               const DeviceGeometry& geometry) override {
    const Size device = geometry.Device();
    if (Packer_.CopiesRows() && geometry.Scale() == 1) {
      // The frame's rows are the visual's pixels: Xlib reads each area out of the frame itself.
      const int pitch = frame.Pitch() * static_cast<int>(sizeof(Color));
      // Xlib only reads the pixels it sends; the image never writes to them.
      auto* pixels = reinterpret_cast<char*>(const_cast<Color*>(frame.Row(0)));
      for (const Rect& area : areas) {
        Put(pixels, frame.Size(), pitch, Intersect(geometry.DeviceArea(area), frame.Bounds()));
      }
    } else {
      const ptrdiff_t pitch =
          (static_cast<ptrdiff_t>(device.Width) * Packer_.BytesPerPixel() + 3) / 4 * 4;
      Buffer_.resize(static_cast<size_t>(pitch) * static_cast<size_t>(device.Height));
      for (const Rect& area : areas) {
        const Rect written = PackArea(Packer_, frame, area, geometry, Buffer_.data(), pitch);
        Put(reinterpret_cast<char*>(Buffer_.data()), device, static_cast<int>(pitch), written);
      }
    }
    XFlush(Display_);
  }

 private:
  // Sends `area` of the image of `size` pixels at `pixels` to the same place in the window.
  void Put(char* pixels, Size size, int pitch, const Rect& area) {
    if (area.Empty()) return;
    XImage* image = XCreateImage(Display_, Visual_, static_cast<unsigned>(Depth_), ZPixmap, 0,
                                 pixels, static_cast<unsigned>(size.Width),
                                 static_cast<unsigned>(size.Height), ImagePadBits, pitch);
    if (image == nullptr) throw DrawError("cannot make an X image");
    // The pixels are in this processor's byte order; Xlib converts where the server's differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(Display_, Id_, Gc_, image, area.X, area.Y, area.X, area.Y,
              static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height));
    image->data = nullptr;  // the pixels are not Xlib's to free
    XDestroyImage(image);
  }

  Display* Display_;
  Window Id_;
  Visual* Visual_;
  int Depth_;
  PixelPacker Packer_;
  GC Gc_;
  // Kept between areas and frames, so that it reallocates only when an area needs more room than
  // any before it.
  std::vector<uint8_t> Buffer_;
};

}  // namespace

PresenterResult MakeX11Presenter(SDL_Window* window) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  auto* display = static_cast<Display*>(
      SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
  const auto id =
      static_cast<Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  if (display == nullptr || id == 0) return CannotServe("XPutImage: the window is no X11 window");
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, id, &attributes) == 0) {
    return CannotServe("XPutImage: cannot read the window's visual");
  }
  Visual* visual = attributes.visual;
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    return CannotServe("XPutImage: the window's indexed visual is not supported");
  }
  const int bits = BitsPerPixelOfDepth(display, attributes.depth);
  if (bits % 8 != 0 || bits < 8 || bits > 32) {
    return CannotServe("XPutImage: pixels of " + std::to_string(bits) + " bits are not supported");
  }
  const PixelPacker packer = PixelPacker::Direct(bits / 8, static_cast<uint32_t>(visual->red_mask),
                                                 static_cast<uint32_t>(visual->green_mask),
                                                 static_cast<uint32_t>(visual->blue_mask));
  return {std::make_unique<X11Presenter>(display, id, visual, attributes.depth, packer), {}};
}

}  // namespace platform
