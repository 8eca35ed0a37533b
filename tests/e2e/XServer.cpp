// A private Xvfb for one test, with the Xlib queries, screenshots and input the tests need.
#include "e2e/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Xlib comes last: its macros (None, Status, Bool) would rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds StartTimeout{10000};
constexpr milliseconds StopTimeout{5000};
constexpr milliseconds ToolTimeout{10000};
constexpr milliseconds MapTimeout{5000};
// The pause between two scans of the window tree in FindWindow.
constexpr milliseconds RetryInterval{5};
// Width, height and depth of screen 0. The size has to agree with ScreenWidth and ScreenHeight in
// the header, which nothing checks.
constexpr const char* ScreenLayout = "1024x768x24";

// Requests on a window that has just gone or is not mapped yet fail with BadWindow or
// BadMatch; every call site looks at its own result, so Xlib's default of ending the whole
// test process is the one thing not wanted here.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Reads Xvfb's display number from the pipe it was given with -displayfd: it writes the number
// once it accepts connections, or closes the pipe by dying.
std::optional<std::string> ReadDisplayNumber(int fd, milliseconds timeout) {
  // The deadline is fixed once, so wake-ups and single bytes along the way cannot stretch the
  // total wait.
  const auto deadline = Clock::now() + timeout;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    // A timeout (0) and an interrupted call (-1) both go round again; the time left is then worked
    // out anew, and the check above ends the loop once it is used up.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c = 0;
    // One byte per poll: a readable pipe has at least one, so this read does not block past the
    // deadline. Zero bytes means that the writing end was closed.
    const ssize_t got = read(fd, &c, 1);
    if (got <= 0) return std::nullopt;
    if (c == '\n') return text.empty() ? std::nullopt : std::optional(text);
    text.push_back(c);
  }
}

// Turns a window's pixel values into colours. On a TrueColor visual the masks say it all; on
// a DirectColor one (SDL prefers it, for gamma ramps) each channel also goes through the
// window's colormap, which is read once per screenshot.
class PixelDecoder {
 public:
  // Leaves the channels' ramps empty on a TrueColor visual, which makes Channel::Of scale by the
  // mask. On a DirectColor one it fills the ramps from the window's colormap.
  PixelDecoder(Display* display, const XWindowAttributes& attributes)
      : Red_(attributes.visual->red_mask),
        Green_(attributes.visual->green_mask),
        Blue_(attributes.visual->blue_mask) {
    if (attributes.visual->c_class != DirectColor) return;
    const int entries = attributes.visual->map_entries;
    std::vector<XColor> cells(static_cast<size_t>(entries));
    // Each channel has its own index into the colormap, so putting i into all three at once reads
    // the three ramps with one query. With 8-bit channels, i = 5 asks for pixel 0x050505. For a
    // channel with fewer values than there are entries, Place cuts off the high bits and the same
    // slots are filled again.
    for (int i = 0; i < entries; ++i) {
      const unsigned long value = static_cast<unsigned long>(i);
      cells[static_cast<size_t>(i)].pixel =
          Red_.Place(value) | Green_.Place(value) | Blue_.Place(value);
    }
    XQueryColors(display, attributes.colormap, cells.data(), entries);
    for (const XColor& cell : cells) {
      Red_.Map(cell.pixel, cell.red);
      Green_.Map(cell.pixel, cell.green);
      Blue_.Map(cell.pixel, cell.blue);
    }
  }

  platform::Color Of(unsigned long pixel) const {
    return platform::Rgb(Red_.Of(pixel), Green_.Of(pixel), Blue_.Of(pixel));
  }

 private:
  class Channel {
   public:
    // The mask must not be zero, since the shift and the division in Of depend on it. 0x00FF0000
    // gives a shift of 16 and a maximum of 255.
    explicit Channel(unsigned long mask)
        : Mask_(mask), Shift_(std::countr_zero(mask)), Max_(mask >> Shift_) {}
    unsigned long Place(unsigned long value) const { return (value << Shift_) & Mask_; }
    // Records the colormap's 16-bit intensity for the channel value in `pixel`.
    void Map(unsigned long pixel, unsigned short intensity) {
      // The size covers every value the mask can yield, so Value can index the ramp unchecked.
      if (Ramp_.empty()) Ramp_.resize(Max_ + 1);
      Ramp_[Value(pixel)] = static_cast<uint8_t>(intensity >> 8);
    }
    uint8_t Of(unsigned long pixel) const {
      const unsigned long value = Value(pixel);
      if (!Ramp_.empty()) return Ramp_[value];
      // Stretches the channel's range to 0..255: in a 5-bit channel 31 becomes 255 and 16 becomes
      // 4080 / 31 = 131. An 8-bit value stays as it is.
      return static_cast<uint8_t>(value * 255 / Max_);
    }

   private:
    unsigned long Value(unsigned long pixel) const { return (pixel & Mask_) >> Shift_; }
    // Max_ is initialized from Shift_, so Shift_ must stay declared before it.
    unsigned long Mask_;
    int Shift_;
    unsigned long Max_;
    std::vector<uint8_t> Ramp_;
  };

  Channel Red_;
  Channel Green_;
  Channel Blue_;
};

// Returns the title only when the property is stored as UTF8_STRING in 8-bit units. MaxLength
// counts 32-bit units, so up to 4096 bytes are read.
std::optional<std::string> NetWmName(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  constexpr long MaxLength = 1024;
  if (XGetWindowProperty(display, window, name, 0, MaxLength, False, utf8, &type, &format, &count,
                         &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  // The call also succeeds for a property that does not exist, leaving the type at None; only the
  // type check tells that apart from a title.
  if (data != nullptr && type == utf8 && format == 8) {
    text = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

// The fallback for windows that set only the older WM_NAME. The text is copied before Xlib's
// buffer is freed.
std::optional<std::string> WmName(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return std::nullopt;
  std::string text(name);
  XFree(name);
  return text;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  // Close-on-exec keeps both ends out of started programs, except for the writing end, which is
  // passed to Xvfb through InheritedFds.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
  // The descriptors are plain ints with no owner, so a failed start has to close both by hand
  // before the exception goes on.
  try {
    Process_ = std::make_unique<ChildProcess>(
        SpawnOptions{.Argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                              ScreenLayout, "-nolisten", "tcp"},
                     .Environment = CleanEnvironment(),
                     .StdoutFd = Log_.Descriptor(),
                     .StderrFd = Log_.Descriptor(),
                     .InheritedFds = {fds[1]}});
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // Only Xvfb holds the writing end now, so its death shows as the end of the pipe.
  close(fds[1]);
  const std::optional<std::string> number = ReadDisplayNumber(fds[0], StartTimeout);
  close(fds[0]);
  if (!number) {
    throw std::runtime_error("Xvfb did not report a display (" +
                             DescribeStatus(Process_->WaitFor(milliseconds{0})) +
                             "); its output:\n" + Log_.Contents());
  }
  DisplayName_ = ":" + *number;
  // The handler is process-wide, not per connection. It covers failed requests only: a lost
  // connection goes to Xlib's separate I/O error handler, which ends the process by default.
  XSetErrorHandler(IgnoreXError);
  Connection_ = XOpenDisplay(DisplayName_.c_str());
  if (Connection_ == nullptr) throw std::runtime_error("cannot connect to Xvfb at " + DisplayName_);
}

XServer::~XServer() {
  // The connection closes while the server still runs, because XCloseDisplay talks to it and a
  // dead server would be a fatal I/O error in Xlib.
  if (Connection_ != nullptr) XCloseDisplay(Connection_);
  Process_->Signal(SIGTERM);
  if (!Process_->WaitFor(StopTimeout)) Process_->Kill();
}

// Scans the root's direct children, bottom of the stack first, and checks the deadline only after
// a scan, so even a zero timeout looks once.
std::optional<WindowId> XServer::FindWindow(std::string_view title, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const Window root = DefaultRootWindow(Connection_);
  for (;;) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<WindowId> found;
    if (XQueryTree(Connection_, root, &rootReturn, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window can vanish between the tree query and this one; the request then fails and the
        // window is skipped.
        if (XGetWindowAttributes(Connection_, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
          continue;
        }
        // A missing property gives an empty optional, which equals no title, not even an empty
        // one.
        if (NetWmName(Connection_, children[i]) == title ||
            WmName(Connection_, children[i]) == title) {
          found = children[i];
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (found || Clock::now() >= deadline) return found;
    std::this_thread::sleep_for(RetryInterval);
  }
}

std::optional<platform::Rect> XServer::ClientGeometry(WindowId window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(Connection_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The position in the attributes is relative to the parent, so the window's own origin is
  // translated to root coordinates instead.
  if (!XTranslateCoordinates(Connection_, window, DefaultRootWindow(Connection_), 0, 0, &x, &y,
                             &child)) {
    return std::nullopt;
  }
  return platform::Rect{x, y, attributes.width, attributes.height};
}

std::optional<platform::Image> XServer::Screenshot(WindowId window, const platform::Rect& area) {
  XWindowAttributes attributes;
  // Only these two visual classes have the channel masks that PixelDecoder needs.
  if (XGetWindowAttributes(Connection_, window, &attributes) == 0 ||
      attributes.map_state != IsViewable ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return std::nullopt;
  }
  // An area that reaches outside the window fails with BadMatch; IgnoreXError swallows it and the
  // call returns null.
  XImage* image = XGetImage(Connection_, window, area.X, area.Y, static_cast<unsigned>(area.Width),
                            static_cast<unsigned>(area.Height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const PixelDecoder decoder(Connection_, attributes);
  platform::Image pixels(area.Width, area.Height);
  for (int32_t y = 0; y < area.Height; ++y) {
    platform::Color* row = pixels.Row(y);
    for (int32_t x = 0; x < area.Width; ++x) {
      row[x] = decoder.Of(XGetPixel(image, x, y));
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::optional<platform::Image> XServer::Screenshot(WindowId window) {
  const std::optional<platform::Rect> geometry = ClientGeometry(window);
  if (!geometry) return std::nullopt;
  // Screenshot takes window coordinates, so the area starts at 0, 0 and not at the geometry's
  // place on the screen.
  return Screenshot(window, {0, 0, geometry->Width, geometry->Height});
}

void XServer::ResizeWindow(WindowId window, int width, int height) {
  XResizeWindow(Connection_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits until the server has handled the request, not until the program has repainted; a caller
  // has to wait for the new picture itself.
  XSync(Connection_, False);
}

void XServer::RequestClose(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(Connection_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(Connection_, window, False, NoEventMask, &event);
  XSync(Connection_, False);
}

// Focusing a window that is not viewable fails with an ignored BadMatch, so the result comes from
// asking the server who has the focus now.
bool XServer::FocusWindow(WindowId window) {
  XSetInputFocus(Connection_, window, RevertToPointerRoot, CurrentTime);
  XSync(Connection_, False);
  return FocusedWindow() == window;
}

WindowId XServer::FocusedWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Connection_, &focus, &revert);
  return focus;
}

WindowId XServer::CreateWindow(const platform::Rect& area) {
  const int screen = DefaultScreen(Connection_);
  const Window window =
      XCreateSimpleWindow(Connection_, DefaultRootWindow(Connection_), area.X, area.Y,
                          static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height), 0,
                          BlackPixel(Connection_, screen), WhitePixel(Connection_, screen));
  // Must come before the mapping, or the MapNotify awaited below would not be sent to this
  // connection.
  XSelectInput(Connection_, window, StructureNotifyMask);
  XMapWindow(Connection_, window);
  XFlush(Connection_);
  // The focus can only be given to a window once it is viewable.
  const auto deadline = Clock::now() + MapTimeout;
  XEvent event;
  // Polls rather than blocking in Xlib, so that the deadline can end the wait.
  while (!XCheckTypedWindowEvent(Connection_, window, MapNotify, &event)) {
    if (Clock::now() >= deadline) throw std::runtime_error("the test's own window was not mapped");
    std::this_thread::sleep_for(milliseconds{1});
  }
  return window;
}

void XServer::DestroyWindow(WindowId window) {
  XDestroyWindow(Connection_, window);
  // On return the server has removed the window, so whatever it covered is exposed again.
  XSync(Connection_, False);
}

void XServer::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result =
      RunCommand(argv, CleanEnvironment({"DISPLAY=" + DisplayName_}), ToolTimeout);
  if (result.ExitStatus != 0) {
    std::string command;
    // Joins the arguments with spaces for the message only, as in "xdotool key a"; the command
    // itself ran from the separate arguments.
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
    throw std::runtime_error(command + ": " + DescribeStatus(result.ExitStatus) + "\n" +
                             result.Output);
  }
}

// Writes a binary PPM beside the target, out/a.ppm for out/a.png, and has ImageMagick's convert
// turn it into the PNG. A directory that cannot be made shows up as a failed write.
bool SavePng(const platform::Image& image, const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::filesystem::path ppm = path;
  ppm.replace_extension(".ppm");
  {
    // The inner scope closes the stream, and so flushes it, before convert reads the file.
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << image.Width() << ' ' << image.Height() << "\n255\n";
    for (int32_t y = 0; y < image.Height(); ++y) {
      for (int32_t x = 0; x < image.Width(); ++x) {
        const platform::Color c = image.At(x, y);
        // P6 wants three bytes per pixel in the order red, green, blue: 0x102030 is written as 10
        // 20 30.
        const char rgb[3] = {static_cast<char>(platform::RedOf(c)),
                             static_cast<char>(platform::GreenOf(c)),
                             static_cast<char>(platform::BlueOf(c))};
        out.write(rgb, sizeof rgb);
      }
    }
    if (!out) return false;
  }
  const CommandResult result =
      RunCommand({"convert", ppm.string(), path.string()}, CleanEnvironment(), ToolTimeout);
  std::filesystem::remove(ppm, ignored);
  return result.ExitStatus == 0;
}

}  // namespace e2e
