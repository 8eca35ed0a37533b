// What the SDL backend does differently on X11 and Wayland desktops: choosing the driver,
// taking over Xlib's error reports, the desktop's scale, and drawing into any X visual.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/PixelPacker.h"
#include "platform/sdl/SdlDesktop.h"
#include "platform/sdl/SdlWaylandPresenter.h"

// Xlib comes last: its macros (None, Bool, Status) would rename things in the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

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

// The screen number a DISPLAY value names (":1.1" names screen 1); 0 when it names none.
long ScreenNamed(const char* display) {
  if (display == nullptr) return 0;
  const char* colon = std::strrchr(display, ':');
  const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
  return dot != nullptr ? std::strtol(dot + 1, nullptr, 10) : 0;
}

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// Xlib's error handlers are plain functions without a context, so what they learn waits here
// until the event loop asks for it.
std::optional<std::string>& PendingError() {
  static std::optional<std::string> pending;
  return pending;
}

int OnXError(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  if (PendingError()) return 0;  // the first error is the one that explains
  // SDL 2.26 wakes its waiting event loop by sending an event to the window from a second
  // connection; one that arrives after the window was destroyed (closing right after the first
  // frame) fails harmlessly.
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    PendingError() = std::string("the window was closed by another program (") + text + ")";
  } else {
    PendingError() = std::string("the X server refused a request (") + text + ")";
  }
  return 0;
}

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Xlib ends the program when this returns, so the line is written here and the program ends
// here, with the status of an error; there is no display left to show a box on.
int OnXIOError(Display* display) {
  std::fprintf(stderr, "masked-sprite: the connection to the display %s was lost\n",
               DisplayString(display));
  std::fflush(stderr);
  std::_Exit(1);
}

struct X11Window {
  Display* Connection = nullptr;
  Window Id = 0;
};

std::optional<X11Window> X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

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

// A direct-colour visual sends each channel through the window's colormap. SDL 2.26 fills
// that with one ramp for all three channels, which is wrong where they differ in size (the
// 3-3-2 visual of an 8-bit screen: blue never reaches black), so each gets its own.
void StoreLinearRamps(Display* display, Visual* visual, Colormap colormap) {
  const std::pair<unsigned long, char> channels[] = {
      {visual->red_mask, DoRed}, {visual->green_mask, DoGreen}, {visual->blue_mask, DoBlue}};
  std::vector<XColor> cells;
  for (const auto& [mask, flag] : channels) {
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    for (unsigned long level = 0; level <= top; ++level) {
      XColor cell{};
      cell.pixel = level << shift;
      const auto intensity = static_cast<unsigned short>(level * 65535 / top);
      cell.red = cell.green = cell.blue = intensity;
      cell.flags = flag;
      cells.push_back(cell);
    }
  }
  // A colormap that cannot be written keeps what it has; that is no reason to stop.
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreXError);
  XStoreColors(display, colormap, cells.data(), static_cast<int>(cells.size()));
  XSync(display, False);
  XSetErrorHandler(previous);
}

// Draws with XPutImage in whatever visual the window has: SDL 2.26's framebuffer knows only some
// true-colour layouts, and not 10-bit or indexed screens.
class X11Presenter final : public SdlPresenter {
 public:
  X11Presenter(const X11Window& window) : X_(window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(X_.Connection, X_.Id, &attributes) == 0) {
      throw DrawError("cannot read the window's visual");
    }
    Visual_ = attributes.visual;
    Depth_ = attributes.depth;
    const int bits = BitsPerPixelOfDepth(X_.Connection, Depth_);
    if (bits % 8 != 0 || bits < 8 || bits > 32) {
      throw DrawError("the screen's pixels of " + std::to_string(bits) + " bits are not supported");
    }
    const int bytes = bits / 8;
    // SDL 2.26 opens no window on an indexed visual (it refuses such screens when it starts).
    if (Visual_->c_class != TrueColor && Visual_->c_class != DirectColor) {
      throw DrawError("the screen's indexed visual is not supported");
    }
    Packer_.emplace(PixelPacker::Direct(bytes, static_cast<uint32_t>(Visual_->red_mask),
                                        static_cast<uint32_t>(Visual_->green_mask),
                                        static_cast<uint32_t>(Visual_->blue_mask)));
    Gc_ = XCreateGC(X_.Connection, X_.Id, 0, nullptr);
  }
  ~X11Presenter() override { XFreeGC(X_.Connection, Gc_); }

  void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) override {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(X_.Connection, X_.Id, &attributes) == 0) {
      throw DrawError("the window is gone");
    }
    const int bytes = Packer_->BytesPerPixel();
    for (const Rect& area : areas) {
      const ScaledArea s = ScaleArea(area, scale, {attributes.width, attributes.height});
      if (s.Frame.Empty()) continue;
      const ptrdiff_t pitch = (static_cast<ptrdiff_t>(s.Device.Width) * bytes + 3) / 4 * 4;
      Buffer_.resize(static_cast<size_t>(pitch) * s.Device.Height);
      Packer_->Pack(frame, s.Frame, scale, Buffer_.data(), pitch);
      XImage* image = XCreateImage(
          X_.Connection, Visual_, static_cast<unsigned>(Depth_), ZPixmap, 0,
          reinterpret_cast<char*>(Buffer_.data()), static_cast<unsigned>(s.Device.Width),
          static_cast<unsigned>(s.Device.Height), 32, static_cast<int>(pitch));
      if (image == nullptr) throw DrawError("cannot make an X image");
      // The packer writes pixels in this processor's byte order; Xlib converts if the server's
      // differs.
      image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      XPutImage(X_.Connection, X_.Id, Gc_, image, 0, 0, s.Device.X, s.Device.Y,
                static_cast<unsigned>(s.Device.Width), static_cast<unsigned>(s.Device.Height));
      image->data = nullptr;  // the buffer is ours
      XDestroyImage(image);
    }
    XFlush(X_.Connection);
  }

 private:
  X11Window X_;
  Visual* Visual_ = nullptr;
  int Depth_ = 0;
  std::optional<PixelPacker> Packer_;
  GC Gc_{};
  std::vector<uint8_t> Buffer_;
};

}  // namespace

void PrepareVideo() {
  // Two-screen X servers: SDL 2.26 orders its displays by XRandR output, screen 0 first, and so
  // opens the window on screen 0 whatever DISPLAY says. Without XRandR it uses the screen
  // DISPLAY names.
  if (ScreenNamed(SDL_getenv("DISPLAY")) > 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");

  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr) {
    if (SDL_strcasecmp(asked, "wayland") == 0 && !WaylandReachable()) {
      throw CannotOpen("XDG_RUNTIME_DIR is not set, so the Wayland display cannot be reached");
    }
    return;
  }
  // Only the window systems that announce themselves are tried: SDL 2.26 would otherwise try each
  // in turn, let their libraries print to stderr, and fall back to drivers that show nothing.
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
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

std::string NoDisplayReason() {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return SdlReason();
  const char* variable = Announced("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
  return std::string("no display found at ") + variable + "=" + SDL_getenv(variable);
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

void TakeOverErrorReports() {
  // Xlib's defaults print a multi-line request dump, or the lost connection twice, and end the
  // program before anything of ours can say what happened. They are replaced before SDL starts:
  // SDL 2.26 puts back the handler it found when it shuts down, and its last requests can still
  // fail then.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

bool WindowDestroyed(SDL_Window* window) {
  const auto x11 = X11Of(window);
  if (!x11) return false;
  XSync(x11->Connection, False);
  const auto previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  const bool gone = XGetWindowAttributes(x11->Connection, x11->Id, &attributes) == 0;
  XSetErrorHandler(previous);
  return gone;
}

std::optional<std::string> TakeWindowSystemError() {
  return std::exchange(PendingError(), std::nullopt);
}

int32_t DesktopScale(SDL_Window* window) {
  if (!OnX11()) return 1;
  // GDK_SCALE is the whole-number scale GNOME and others set for X11 programs.
  if (const char* gdk = SDL_getenv("GDK_SCALE"); gdk != nullptr && *gdk != '\0') {
    const long scale = std::strtol(gdk, nullptr, 10);
    if (scale >= 1 && scale <= 8) return static_cast<int32_t>(scale);
  }
  // Otherwise the dots per inch the desktop announces in Xft.dpi, the resource SDL reads for its
  // display DPI too (whose answer SDL 2.26 withholds when the screen reports no physical size);
  // the physical size itself does not count, since no desktop is scaled by it.
  const auto x11 = X11Of(window);
  const char* resource = x11 ? XGetDefault(x11->Connection, "Xft", "dpi") : nullptr;
  if (resource == nullptr) return 1;
  const double dpi = std::strtod(resource, nullptr);
  if (!(dpi > 0)) return 1;
  constexpr double BaseDpi = 96.0;
  const long scale = std::lround(std::floor(dpi / BaseDpi + 0.5));
  return static_cast<int32_t>(std::clamp(scale, 1L, 8L));
}

std::unique_ptr<SdlPresenter> MakeNativePresenter(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return nullptr;
  switch (info.subsystem) {
    case SDL_SYSWM_X11:
      return std::make_unique<X11Presenter>(X11Window{info.info.x11.display, info.info.x11.window});
    case SDL_SYSWM_WAYLAND:
      return MakeWaylandPresenter(window, info.info.wl.display, info.info.wl.surface);
    default:
      return nullptr;
  }
}

void PrepareWindow(SDL_Window* window) {
  const auto x11 = X11Of(window);
  if (!x11) return;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x11->Connection, x11->Id, &attributes) == 0) return;
  if (attributes.visual->c_class == DirectColor) {
    StoreLinearRamps(x11->Connection, attributes.visual, attributes.colormap);
  }
}

bool DisplayAnnounced() {
  return Announced("DISPLAY") || Announced("WAYLAND_DISPLAY");
}

}  // namespace platform
