// The X11 window system: Xlib's error reports, the screen's visual, the desktop's scale, and
// drawing into any visual.
#include "platform/sdl/x11/X11WindowSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sdl/Exits.h"
#include "platform/sdl/Printable.h"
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
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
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

// Quirk 6: SDL 3.2 refuses an indexed default visual (an 8-bit screen) and then crashes in its
// clean-up inside SDL_Init. A screen that also offers a visual SDL has a format for gets that
// one, by its id; a screen without (an 8-bit Xvfb, whose 3-3-2 visuals put red in the low bits)
// ends here with one line.
void ChooseVisualForSdl(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) return;  // SDL_Init says there is no display
  const int screen = DefaultScreen(display);
  if (!Indexed(DefaultVisual(display, screen)->c_class)) {
    XCloseDisplay(display);
    return;
  }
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
  const std::string name = Printable(DisplayString(display));
  if (visuals != nullptr) XFree(visuals);
  XCloseDisplay(display);
  if (id.empty()) {
    throw CannotOpen("the X screen " + name + " has " + std::to_string(depth) +
                     "-bit colours in no layout SDL 3 can draw in");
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
    // Quirk 2: SDL 3.2 puts an X11 window's framebuffer through a GL texture unless told not to,
    // which loads Mesa for a window that only ever gets our pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }

  SDL_WindowFlags WindowFlags() const override { return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE; }

  void PrepareWindow(SDL_Window* window) override {
    const X11Window x11 = X11Of(window);
    if (x11.Connection == nullptr) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11.Connection, x11.Id, &attributes) == 0) return;
    if (attributes.visual->c_class == DirectColor) {
      StoreLinearRamps(x11.Connection, attributes.visual, attributes.colormap);
    }
  }

  double DesktopScale(SDL_Window* window) const override {
    // Quirk 8: the desktop's scale, read as GTK and Xft read it: GDK_SCALE, a whole number,
    // before Xft.dpi over 96. SDL 3.2's content scale takes Xft.dpi before GDK_SCALE, cuts the
    // dpi to whole numbers and keeps the first answer for the process.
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
    // Quirk 12: SDL's framebuffer (shared memory with the server where it can) for the visuals
    // it has a format for; our XPutImage for the others (SDL 3.2 takes a 10-bit screen's depth
    // for its pixel size and finds no format).
    return {MakeSurfacePresenter, MakeX11Presenter};
  }

  void IconsSet(SDL_Window* window, const std::vector<Image>& icons) override {
    // Quirk 15: SDL 3.2 writes only the main image into _NET_WM_ICON; window managers pick the
    // size they show from all of it (IceWM's 16 and 32, KWin's 16 to 64), so every size goes in,
    // each as its width, height and rows of ARGB, one pixel to a long as Xlib wants it.
    const X11Window x11 = X11Of(window);
    if (x11.Connection == nullptr || icons.empty()) return;
    std::vector<long> property;
    for (const Image& icon : icons) {
      property.push_back(icon.Width());
      property.push_back(icon.Height());
      for (int32_t y = 0; y < icon.Height(); ++y) {
        const Color* row = icon.Row(y);
        property.insert(property.end(), row, row + icon.Width());
      }
    }
    const Atom netWmIcon = XInternAtom(x11.Connection, "_NET_WM_ICON", False);
    XChangeProperty(x11.Connection, x11.Id, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
    XFlush(x11.Connection);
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

void PrepareX11Video() {
  // Xlib's defaults print a multi-line request dump, or the lost connection twice, and end the
  // program before anything of ours can say what happened.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  const char* display = SDL_getenv("DISPLAY");
  // Quirk 4: on a two-screen X server SDL orders its displays by XRandR output, screen 0 first,
  // and so opens the window on screen 0 whatever DISPLAY says. Without XRandR it uses the screen
  // DISPLAY names.
  if (ScreenNamed(display) > 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  ChooseVisualForSdl(display);
}

std::unique_ptr<WindowSystem> MakeX11WindowSystem() {
  return std::make_unique<X11WindowSystem>();
}

}  // namespace platform
