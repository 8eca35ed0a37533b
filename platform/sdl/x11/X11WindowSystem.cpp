// The X11 window system: Xlib's error reports, the screen's visual, the desktop's scale, and
// drawing into any visual.
#include "platform/sdl/x11/X11WindowSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sdl/Exits.h"
#include "platform/sdl/Printable.h"
#include "platform/sdl/SdlQuirk.h"
#include "platform/sdl/x11/X11Presenter.h"

// Xlib comes last: its macros (None, Bool, Status) would rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

// The screen number a DISPLAY value names (":1.1" names screen 1); 0 when it names none.
long ScreenNamed(const char* display) {
  if (display == nullptr) return 0;
  const char* colon = std::strrchr(display, ':');
  const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
  return dot != nullptr ? std::strtol(dot + 1, nullptr, 10) : 0;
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
  // Quirk 5: SDL wakes its waiting event loop by sending an event to the window from a second
  // connection; one that arrives after the window was destroyed (closing right after the first
  // frame) fails harmlessly.
  if (error->request_code == X_SendEvent && error->error_code == BadWindow &&
      SdlQuirkApplies(Sdl3_4_16)) {
    return 0;
  }
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    PendingError() = "the window was closed by another program (" + Printable(text) + ")";
  } else {
    PendingError() = "the X server refused a request (" + Printable(text) + ")";
  }
  return 0;
}

// Whether start-up is over (the window was shown), for the handler below.
bool& WindowWasShown() {
  static bool shown = false;
  return shown;
}

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Xlib ends the program when this returns, so the line is written here and the program ends
// here, with the status of an error; there is no display left to show a box on. The line goes
// out also while SDL starts, with the libraries quieted.
int OnXIOError(Display* display) {
  const std::string name = Printable(DisplayString(display));
  WriteErrorLine(WindowWasShown()
                     ? "masked-sprite: the connection to the display " + name + " was lost\n"
                     : "masked-sprite: the display " + name +
                           " closed the connection while the program started\n");
  std::_Exit(1);
}

bool Indexed(int visualClass) {
  return visualClass != TrueColor && visualClass != DirectColor;
}

// Whether SDL has a pixel format for a visual, as it works it out: from the visual's depth
// (the pixmap's bits for depth 24) and its channel masks.
bool SdlKnows(Display* display, const XVisualInfo& visual) {
  if (Indexed(visual.c_class)) return false;
  int bits = visual.depth;
  if (bits == 24) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth == 24) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
  }
  // Masks it has no format for give an indexed format at 8 bits, which SDL then refuses.
  const SDL_PixelFormat format = SDL_GetPixelFormatForMasks(
      bits, static_cast<Uint32>(visual.red_mask), static_cast<Uint32>(visual.green_mask),
      static_cast<Uint32>(visual.blue_mask), 0);
  return format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format);
}

// An X server whose last client leaves resets, and a connection that comes while it does is
// refused: a fresh Xvfb (xvfb-run's, a kiosk's) right after whatever checked that it was up. Such
// a display, whose socket is there, is tried again for a while; one without a socket is not.
constexpr std::chrono::milliseconds ResetAllowance{3000};
constexpr std::chrono::milliseconds RetryInterval{20};

bool SocketThere(const char* displayName) {
  const std::string socket = X11SocketPath(displayName != nullptr ? displayName : "");
  struct stat status {};
  return !socket.empty() && stat(socket.c_str(), &status) == 0;
}

Display* OpenDisplay(const char* displayName) {
  const auto deadline = std::chrono::steady_clock::now() + ResetAllowance;
  for (;;) {
    Display* display = XOpenDisplay(displayName);
    if (display != nullptr || !SocketThere(displayName) ||
        std::chrono::steady_clock::now() >= deadline) {
      return display;
    }
    std::this_thread::sleep_for(RetryInterval);
  }
}

// The first connection of the program, kept until SDL_Init has made its own: closed before,
// it could be the server's last client and make it reset under SDL's.
class X11Connection final : public VideoHold {
 public:
  explicit X11Connection(Display* display) : Display_(display) {}
  ~X11Connection() override { XCloseDisplay(Display_); }
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

 private:
  Display* Display_;
};

// Quirk 6: SDL refuses an indexed default visual (an 8-bit screen): SDL 3.2 then crashed in its
// clean-up inside SDL_Init, SDL 3.4 fails as if there were no display at all. A screen that also offers a visual SDL has a format for gets that
// one, by its id; a screen without (an 8-bit Xvfb, whose 3-3-2 visuals put red in the low bits)
// ends here with one line.
void ChooseVisualForSdl(Display* display) {
  const int screen = DefaultScreen(display);
  if (!Indexed(DefaultVisual(display, screen)->c_class)) return;
  const int depth = DefaultDepth(display, screen);
  XVisualInfo wanted{};
  wanted.screen = screen;
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
  // The deepest first, and of those the screen's own depth, direct colour before true colour.
  const XVisualInfo* best = nullptr;
  auto rank = [depth](const XVisualInfo& v) {
    return std::tuple{v.depth, v.depth == depth ? 1 : 0, v.c_class == DirectColor ? 1 : 0};
  };
  for (int i = 0; i < count; ++i) {
    if (!SdlKnows(display, visuals[i])) continue;
    if (best == nullptr || rank(visuals[i]) > rank(*best)) best = &visuals[i];
  }
  const std::string id = best != nullptr ? std::to_string(best->visualid) : std::string();
  if (visuals != nullptr) XFree(visuals);
  if (id.empty()) {
    throw CannotOpen("the X screen " + Printable(DisplayString(display)) + " has " +
                     std::to_string(depth) + "-bit colours in no layout SDL 3 can draw in");
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_VISUALID, id.c_str());
}

// Quirk 7: a direct-colour visual sends each channel through the window's colormap. SDL fills
// that with one ramp for all three channels, which is wrong where they differ in size (the 3-3-2
// visual of an 8-bit screen: blue never reaches black), so each gets its own.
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

struct X11Window {
  Display* Connection = nullptr;
  Window Id = 0;
};

X11Window X11Of(SDL_Window* window) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  return {
      static_cast<Display*>(
          SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr)),
      static_cast<Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
}

class X11WindowSystem final : public WindowSystem {
 public:
  X11WindowSystem() {
    // Quirk 2: SDL puts an X11 window's framebuffer through a GL texture unless told not to,
    // which loads Mesa for a window that only ever gets our pixels.
    if (SdlQuirkApplies(Sdl3_4_16)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }

  SDL_WindowFlags WindowFlags() const override { return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE; }

  void PrepareWindow(SDL_Window* window) override {
    const X11Window x11 = X11Of(window);
    if (x11.Connection == nullptr) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11.Connection, x11.Id, &attributes) == 0) return;
    if (attributes.visual->c_class == DirectColor && SdlQuirkApplies(Sdl3_4_16)) {
      StoreLinearRamps(x11.Connection, attributes.visual, attributes.colormap);
    }
  }

  double DesktopScale(SDL_Window* window) const override {
    // Quirk 8: the desktop's scale, read as GTK and Xft read it: GDK_SCALE, a whole number,
    // before Xft.dpi over 96. SDL's content scale takes Xft.dpi before GDK_SCALE, cuts the
    // dpi to whole numbers and keeps the first answer for the process.
    if (!SdlQuirkApplies(Sdl3_4_16)) return SDL_GetWindowDisplayScale(window);
    if (const char* gdk = SDL_getenv("GDK_SCALE"); gdk != nullptr && *gdk != '\0') {
      // GTK reads it as a whole number ("1.5" is 1), and a value that is none as 1.
      char* end = nullptr;
      const long scale = std::strtol(gdk, &end, 10);
      return end != gdk && scale >= 1 ? static_cast<double>(scale) : 1.0;
    }
    const X11Window x11 = X11Of(window);
    const char* resource =
        x11.Connection != nullptr ? XGetDefault(x11.Connection, "Xft", "dpi") : nullptr;
    if (resource == nullptr) return 1.0;
    char* end = nullptr;
    const double dpi = std::strtod(resource, &end);
    constexpr double BaseDpi = 96.0;
    // Whatever is no number counts as 1; WholeScale refuses the rest of what is malformed.
    return end != resource ? dpi / BaseDpi : 1.0;
  }

  std::vector<PresenterMaker> PresenterOrder() const override {
    // Our XPutImage first: where the visual takes the frame's pixels as they are, it sends them
    // from the frame itself, where SDL's framebuffer would keep a second copy of the window's
    // pixels in memory shared with the server (a megabyte, a fifth of what the program holds
    // besides its libraries). SDL's framebuffer serves what the other cannot.
    return {MakeX11Presenter, MakeSurfacePresenter};
  }

  bool WritesIcons(SDL_Window* window, const IconSet& icons) override {
    // Quirk 15: SDL writes only the main image into _NET_WM_ICON; window managers pick the
    // size they show from all of it (IceWM's 16 and 32, KWin's 16 to 64), so every size goes in,
    // once, by us: the set is packed as the property holds it. Xlib wants one value to a long,
    // so it goes in pieces through a small buffer rather than as a copy of the whole.
    const X11Window x11 = X11Of(window);
    if (x11.Connection == nullptr || !SdlQuirkApplies(Sdl3_4_16)) return false;
    const std::span<const uint8_t> packed = icons.Packed();
    constexpr size_t WordBytes = 4;
    // Each piece tells the window manager that the property changed, so there are few.
    constexpr size_t PieceWords = 8192;
    std::vector<long> piece;
    piece.reserve(PieceWords);
    const Atom netWmIcon = XInternAtom(x11.Connection, "_NET_WM_ICON", False);
    for (size_t at = 0; at < packed.size(); at += PieceWords * WordBytes) {
      piece.clear();
      const size_t end = std::min(packed.size(), at + PieceWords * WordBytes);
      for (size_t word = at; word < end; word += WordBytes) {
        piece.push_back(static_cast<long>(WordAt(packed.data() + word)));
      }
      XChangeProperty(x11.Connection, x11.Id, netWmIcon, XA_CARDINAL, 32,
                      at == 0 ? PropModeReplace : PropModeAppend,
                      reinterpret_cast<const unsigned char*>(piece.data()),
                      static_cast<int>(piece.size()));
    }
    XFlush(x11.Connection);
    return true;
  }

  void WindowShown(SDL_Window*) override { WindowWasShown() = true; }

  std::optional<std::string> TakeError() override {
    return std::exchange(PendingError(), std::nullopt);
  }

  bool WindowDestroyed(SDL_Window* window) override {
    const X11Window x11 = X11Of(window);
    if (x11.Connection == nullptr) return false;
    XSync(x11.Connection, False);
    const auto previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes;
    const bool gone = XGetWindowAttributes(x11.Connection, x11.Id, &attributes) == 0;
    XSetErrorHandler(previous);
    return gone;
  }
};

}  // namespace

std::string X11SocketPath(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return {};
  const std::string rest = display.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return "/tmp/.X11-unix/X" + number;
}

std::unique_ptr<VideoHold> PrepareX11Video() {
  // Xlib's defaults print a multi-line request dump, or the lost connection twice, and end the
  // program before anything of ours can say what happened.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  const char* display = SDL_getenv("DISPLAY");
  // Quirk 4: on a two-screen X server SDL orders its displays by XRandR output, screen 0 first,
  // and so opens the window on screen 0 whatever DISPLAY says. Without XRandR it uses the screen
  // DISPLAY names.
  if (ScreenNamed(display) > 0 && SdlQuirkApplies(Sdl3_4_16)) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  }
  Display* connection = OpenDisplay(display);
  if (connection == nullptr) return nullptr;  // SDL_Init says there is no display
  auto held = std::make_unique<X11Connection>(connection);
  if (SdlQuirkApplies(Sdl3_4_16)) ChooseVisualForSdl(connection);
  return held;
}

std::unique_ptr<WindowSystem> MakeX11WindowSystem() {
  return std::make_unique<X11WindowSystem>();
}

}  // namespace platform
