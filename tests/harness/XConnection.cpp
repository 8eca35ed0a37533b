// The harness's connection to an X server: windows, their pixels, input, focus and resources.
#include "harness/XConnection.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "harness/PixelReader.h"
#include "harness/Timing.h"

// Xlib comes last: its macros (None, Status, Bool) would rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned FirstButton = 1;
// Full intensity of a 16-bit colormap channel over an 8-bit one: 0xFF becomes 0xFFFF.
constexpr unsigned short ChannelScale = 257;

// Requests on a window that has just gone or is not mapped yet fail with BadWindow or
// BadMatch; every call site looks at its own result, so Xlib's default of ending the whole
// process is the one thing not wanted here.
int IgnoreXError(Display*, XErrorEvent*) {
  // Xlib ignores this value. A failed request shows up instead in the caller's own result, such as
  // the zero status of XGetWindowAttributes or XQueryTree.
  return 0;
}

// Gives nothing when the property is absent or is not of type UTF8_STRING, so that callers can
// fall back on WM_NAME.
std::optional<std::string> NetWmName(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so up to 4096 bytes of title are read and a longer one
  // is cut there.
  constexpr long MaxLength = 1024;
  if (XGetWindowProperty(display, window, name, 0, MaxLength, False, utf8, &type, &format, &count,
                         &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  // Success alone does not mean there is a title: a missing property also returns Success, with
  // type None, and one of another type returns its real type and no data.
  if (data != nullptr && type == utf8 && format == 8) {
    text = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

std::optional<std::string> WmName(Display* display, Window window) {
  char* name = nullptr;
  // The name is a copy that Xlib allocates for the caller, hence the copy into a string before
  // XFree.
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return std::nullopt;
  std::string text(name);
  XFree(name);
  return text;
}

// A window manager puts each top-level window into a frame of its own, one or two levels down.
constexpr int FrameDepth = 3;

// The window's title: _NET_WM_NAME, else WM_NAME.
std::optional<std::string> TitleOf(Display* display, Window window) {
  // Presence decides here, not content: an empty _NET_WM_NAME still wins over WM_NAME.
  std::optional<std::string> title = NetWmName(display, window);
  return title ? title : WmName(display, window);
}

// Calls `visit` with each viewable window under `root` down to `depth` levels, a window before
// its children, until it returns true; returns whether it did.
template <typename Visit>
bool VisitViewable(Display* display, Window root, int depth, Visit&& visit) {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window that vanished after its parent listed it ends up here and counts as "no match", so
  // the walk goes on with its siblings.
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return false;
  bool done = false;
  for (unsigned int i = 0; i < count && !done; ++i) {
    XWindowAttributes attributes;
    // Skipping an unviewable window skips its whole subtree too, which loses nothing, as no
    // descendant of an unmapped window can be viewable.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      continue;
    }
    // With a depth of 3 the root's children are visited at 3, their children at 2 and the next
    // level at 1, where the recursion stops. The short circuit keeps a matching window's children
    // from being visited and overwriting the result.
    done =
        visit(children[i]) || (depth > 1 && VisitViewable(display, children[i], depth - 1, visit));
  }
  if (children != nullptr) XFree(children);
  return done;
}

// Xdotool's names for the modifiers, which the tests' chords use.
std::string KeysymName(std::string_view key) {
  if (key == "shift") return "Shift_L";
  if (key == "ctrl") return "Control_L";
  if (key == "alt") return "Alt_L";
  return std::string(key);
}

// The views point into the caller's characters, so the chord must outlive them. For "shift+Tab"
// the plus is at 5: the first piece is the 5 characters before it, the search resumes at 6, and
// finding no further plus makes "Tab" the last piece.
std::vector<std::string_view> SplitChord(std::string_view chord) {
  std::vector<std::string_view> keys;
  for (size_t at = 0;;) {
    const size_t plus = chord.find('+', at);
    keys.push_back(chord.substr(at, plus == std::string_view::npos ? plus : plus - at));
    if (plus == std::string_view::npos) return keys;
    at = plus + 1;
  }
}

}  // namespace

XConnection::XConnection(const std::string& display) {
  // The handler belongs to the process, not to one connection, so it covers other XConnection
  // objects as well.
  XSetErrorHandler(IgnoreXError);
  Display_ = XOpenDisplay(display.c_str());
  if (Display_ == nullptr) throw std::runtime_error("cannot connect to the X server at " + display);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(Display_, &event, &error, &major, &minor)) {
    // The destructor does not run for an object whose constructor throws, so the connection has to
    // be closed by hand.
    XCloseDisplay(Display_);
    throw std::runtime_error("the X server at " + display + " has no XTEST extension");
  }
}

XConnection::~XConnection() {
  XCloseDisplay(Display_);
}

int XConnection::Screens() {
  return ::XScreenCount(Display_);
}

platform::Size XConnection::ScreenSize(int screen) {
  return {DisplayWidth(Display_, screen), DisplayHeight(Display_, screen)};
}

std::optional<WindowId> XConnection::FindWindow(std::string_view title, milliseconds timeout) {
  std::optional<WindowId> found;
  PollUntil(timeout, [&] {
    for (int screen = 0; screen < Screens() && !found; ++screen) {
      VisitViewable(Display_, RootWindow(Display_, screen), FrameDepth, [&](Window window) {
        if (NetWmName(Display_, window) == title || WmName(Display_, window) == title) {
          found = window;
        }
        return found.has_value();
      });
    }
    return found.has_value();
  });
  return found;
}

std::vector<std::string> XConnection::WindowTitles() {
  std::vector<std::string> titles;
  for (int screen = 0; screen < Screens(); ++screen) {
    VisitViewable(Display_, RootWindow(Display_, screen), FrameDepth, [&](Window window) {
      if (std::optional<std::string> title = TitleOf(Display_, window)) {
        titles.push_back(std::move(*title));
      }
      // Returning false keeps the walk going through all the viewable windows instead of stopping
      // at the first.
      return false;
    });
  }
  return titles;
}

std::optional<platform::Rect> XConnection::ClientGeometry(WindowId window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(Display_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame, so the window's origin is translated to the root. A client at (4, 20) in a borderless
  // frame at (100, 50) gives (104, 70).
  if (!XTranslateCoordinates(Display_, window, attributes.root, 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return platform::Rect{x, y, attributes.width, attributes.height};
}

std::optional<platform::Image> XConnection::Screenshot(WindowId window,
                                                       const platform::Rect& area) {
  PixelReader reader(*this, window, area);
  if (!reader.Read()) return std::nullopt;
  return reader.Pixels();
}

std::optional<platform::Image> XConnection::Screenshot(WindowId window) {
  const std::optional<platform::Rect> geometry = ClientGeometry(window);
  if (!geometry) return std::nullopt;
  // Only the size is taken from the geometry: the area is in window coordinates and so starts at
  // (0, 0), wherever the window is on the screen.
  return Screenshot(window, {0, 0, geometry->Width, geometry->Height});
}

void XConnection::ResizeWindow(WindowId window, int width, int height) {
  XResizeWindow(Display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // XSync waits for the server to handle the request, but a window manager may intercept it and
  // apply the size later, so the new size is not certain on return.
  XSync(Display_, False);
}

void XConnection::MoveWindow(WindowId window, platform::Point to) {
  XMoveWindow(Display_, window, to.X, to.Y);
  XSync(Display_, False);
}

void XConnection::WaitForMapState(WindowId window, bool viewable) {
  const auto deadline = Clock::now() + MapTimeout;
  for (;;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Display_, window, &attributes) == 0) {
      throw std::runtime_error("the window " + std::to_string(window) + " is gone");
    }
    if ((attributes.map_state == IsViewable) == viewable) return;
    if (Clock::now() >= deadline) {
      throw std::runtime_error("the window " + std::to_string(window) + " was not " +
                               (viewable ? "mapped" : "unmapped") + " in time");
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

void XConnection::UnmapWindow(WindowId window) {
  XUnmapWindow(Display_, window);
  XSync(Display_, False);
  WaitForMapState(window, false);
}

void XConnection::MapWindow(WindowId window) {
  XMapWindow(Display_, window);
  XSync(Display_, False);
  // XSync is not enough here: a window manager can receive the map request in the server's place
  // and map the window later, so the state is polled.
  WaitForMapState(window, true);
}

void XConnection::RequestClose(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(Display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(Display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  // This only asks: the call does not wait for the window to close.
  XSendEvent(Display_, window, False, NoEventMask, &event);
  XSync(Display_, False);
}

bool XConnection::FocusWindow(WindowId window) {
  XSetInputFocus(Display_, window, RevertToPointerRoot, CurrentTime);
  XSync(Display_, False);
  // A window that is not viewable makes the request fail with an error that IgnoreXError swallows,
  // so the focus is read back to learn the outcome.
  return FocusedWindow() == window;
}

WindowId XConnection::FocusedWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Display_, &focus, &revert);
  // This may be None (0) or PointerRoot (1) instead of a real window.
  return focus;
}

WindowId XConnection::CreateWindow(const platform::Rect& area, platform::Color background,
                                   int screen) {
  XColor color{};
  color.red = static_cast<unsigned short>(platform::RedOf(background) * ChannelScale);
  color.green = static_cast<unsigned short>(platform::GreenOf(background) * ChannelScale);
  color.blue = static_cast<unsigned short>(platform::BlueOf(background) * ChannelScale);
  // XAllocColor replaces the request with the closest colour the colormap can give and fills in
  // the pixel value used as the background below.
  if (XAllocColor(Display_, DefaultColormap(Display_, screen), &color) == 0) {
    throw std::runtime_error("the colormap has no cell left for the harness's window");
  }
  const Window window = XCreateSimpleWindow(
      Display_, RootWindow(Display_, screen), area.X, area.Y, static_cast<unsigned>(area.Width),
      static_cast<unsigned>(area.Height), 0, BlackPixel(Display_, screen), color.pixel);
  // The focus can only be given to a window once it is viewable.
  MapWindow(window);
  return window;
}

void XConnection::DestroyWindow(WindowId window) {
  XDestroyWindow(Display_, window);
  XSync(Display_, False);
}

void XConnection::SendKey(std::string_view key, bool press) {
  const std::string name = KeysymName(key);
  const KeySym keysym = XStringToKeysym(name.c_str());
  // The keysym only selects a physical key and no modifier is added, so "A" presses the same key
  // as "a"; a capital needs the chord "shift+a".
  const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(Display_, keysym);
  if (code == 0) throw std::invalid_argument("the keyboard map has no key \"" + name + "\"");
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
  // event is sent at once.
  XTestFakeKeyEvent(Display_, code, press ? True : False, CurrentTime);
  XSync(Display_, False);
}

void XConnection::KeyDown(std::string_view key) {
  SendKey(key, true);
}

void XConnection::KeyUp(std::string_view key) {
  SendKey(key, false);
}

void XConnection::PressChord(std::string_view chord) {
  const std::vector<std::string_view> keys = SplitChord(chord);
  for (std::string_view key : keys) KeyDown(key);
  // The reverse order keeps modifiers down around the whole press: "ctrl+shift+Tab" releases Tab,
  // then Shift_L, then Control_L.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) KeyUp(*key);
}

void XConnection::MovePointer(platform::Point at, int screen) {
  XTestFakeMotionEvent(Display_, screen, at.X, at.Y, CurrentTime);
  XSync(Display_, False);
}

void XConnection::Click(platform::Point at, int screen) {
  // Button events carry no position and act where the pointer is, so the move must come first.
  MovePointer(at, screen);
  XTestFakeButtonEvent(Display_, FirstButton, True, CurrentTime);
  XTestFakeButtonEvent(Display_, FirstButton, False, CurrentTime);
  XSync(Display_, False);
}

void XConnection::SetResources(const std::vector<std::string>& lines) {
  std::string text;
  // Each resource ends in a newline, which separates it from the next: "Xft.dpi: 192" adds 13
  // bytes. Earlier contents of the property are replaced, not extended, so the caller passes the
  // full set.
  for (const std::string& line : lines) text += line + "\n";
  XChangeProperty(Display_, RootWindow(Display_, 0), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSync(Display_, False);
}

}  // namespace harness
