// Around SDL's start on Linux desktops: X11 or Wayland, tried only where announced, and told
// apart once SDL has started.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/sdl/Desktop.h"
#include "platform/sdl/Printable.h"
#include "platform/sdl/linux/ErrnoText.h"
#include "platform/sdl/linux/Handshake.h"
#include "platform/sdl/wayland/WaylandWindowSystem.h"
#include "platform/sdl/x11/X11WindowSystem.h"

namespace platform {

namespace {

bool Announced(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

bool Asked(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

// libwayland finds a relative WAYLAND_DISPLAY in XDG_RUNTIME_DIR, and prints an error line of
// its own when that is missing or relative; such a display is not tried at all. Says why not.
std::optional<std::string> WaylandUnreachable() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return std::nullopt;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::nullopt;
  const bool announced = Announced("WAYLAND_DISPLAY");
  const std::string which = announced ? "WAYLAND_DISPLAY is set but " : "";
  if (runtime == nullptr || *runtime == '\0') {
    return which + (announced ? "XDG_RUNTIME_DIR is not" : "XDG_RUNTIME_DIR is not set") +
           ", so the Wayland display cannot be reached";
  }
  return which + "XDG_RUNTIME_DIR (" + Printable(runtime) +
         ") is a relative path, so the Wayland display cannot be reached";
}

// The descriptors a run needs at once: the display's connections (two on X11), the shared
// memory of the Wayland buffers, and the files the window-system libraries read as they start
// (Xlib's locale tables, libdecor's plugins, the cursor theme). With fewer, Xlib's locale
// files fail to open and the window appears without its title, silently.
constexpr int DescriptorsNeeded = 12;

// Whether that many descriptors can still be opened; says the cause when not.
std::optional<std::string> ShortOfDescriptors() {
  std::vector<int> opened;
  int error = 0;
  while (static_cast<int>(opened.size()) < DescriptorsNeeded) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    opened.push_back(fd);
  }
  for (const int fd : opened) close(fd);
  if (error == 0) return std::nullopt;
  return ErrnoText(error) + " (the window needs " + std::to_string(DescriptorsNeeded) +
         " free descriptors, the limit leaves " + std::to_string(opened.size()) + ")";
}

// Why the display's socket cannot be reached, where the file system says so (a runtime
// directory we may not enter, a socket that is not there).
std::optional<std::string> SocketCause(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return std::nullopt;
  return ErrnoText(errno) + ": " + Printable(path);
}

std::string WaylandSocket() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  if (name[0] == '/') return name;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return std::string(runtime != nullptr ? runtime : "") + "/" + name;
}

// Xlib fails to connect without a word when memory runs out (under `ulimit -v`), which reads
// like a display that hung up: where the address space is limited, a block the size of the
// window's buffers tells the two apart.
bool MemoryRunsShort() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  constexpr size_t ProbeBytes = size_t{4} << 20;
  void* block = std::malloc(ProbeBytes);
  std::free(block);
  return block == nullptr;
}

// Why the announced display of `protocol` cannot serve, from its first exchange on a connection
// of our own: SDL 3 crashes on a Wayland display that hangs up while it starts, and it and Xlib
// wait for ever on one that never answers. Remote X displays are left to Xlib.
std::optional<std::string> HandshakeFails(DisplayProtocol protocol) {
  if (protocol == DisplayProtocol::X11) {
    const std::string display = SDL_getenv("DISPLAY");
    const std::string socket = X11SocketPath(display);
    if (socket.empty()) return std::nullopt;
    return HandshakeFailure(protocol, socket, display);
  }
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  return HandshakeFailure(protocol, WaylandSocket(),
                          display != nullptr && *display != '\0' ? display : "wayland-0");
}

}  // namespace

std::unique_ptr<VideoHold> PrepareVideo() {
  if (auto shortage = ShortOfDescriptors()) throw CannotOpen(*shortage);
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
    if (Asked("wayland")) {
      if (auto unreachable = WaylandUnreachable()) throw CannotOpen(*unreachable);
      if (auto failure = HandshakeFails(DisplayProtocol::Wayland)) throw CannotOpen(*failure);
    }
    if (Asked("x11") && Announced("DISPLAY")) {
      if (auto failure = HandshakeFails(DisplayProtocol::X11)) throw CannotOpen(*failure);
      return PrepareX11Video();
    }
    return nullptr;
  }
  // Only the window systems that announce themselves are tried, in the program's order. Wayland
  // comes first: a Wayland desktop announces its Xwayland as well, where the window would be
  // scaled by the compositor and drawn without its decorations. A display that fails its first
  // exchange is left out, quietly where the other one answers; when none is left, the first
  // failure is the cause. X11's preparations (which talk to the X server) are made only for X11.
  std::optional<std::string> failure;
  const auto answers = [&failure](DisplayProtocol protocol) {
    std::optional<std::string> why = HandshakeFails(protocol);
    if (!why) return true;
    if (!failure) failure = std::move(why);
    return false;
  };
  // A Wayland socket that cannot be reached at all is SDL's to report where it is the only
  // display, and leaves X11 where that is announced too.
  const bool x11Announced = Announced("DISPLAY");
  const bool wayland = Announced("WAYLAND_DISPLAY") && !WaylandUnreachable() &&
                       (!x11Announced || SocketAccepts(WaylandSocket())) &&
                       answers(DisplayProtocol::Wayland);
  const bool x11 = !wayland && x11Announced && answers(DisplayProtocol::X11);
  if (!wayland && !x11) {
    if (failure) throw CannotOpen(*failure);
    if (Announced("WAYLAND_DISPLAY")) throw CannotOpen(*WaylandUnreachable());
    throw CannotOpen("no display found (DISPLAY is not set)");
  }
  std::unique_ptr<VideoHold> held;
  if (x11) held = PrepareX11Video();
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, wayland ? "wayland" : "x11");
  return held;
}

std::string NoDisplayReason() {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr && !Asked("x11") && !Asked("wayland")) {
    return SdlReason();
  }
  if (auto shortage = ShortOfDescriptors()) return *shortage;
  // The driver asked for, or else X11 where DISPLAY is set: its variable, and what keeps it.
  const bool x11 = Asked("x11") || (!Asked("wayland") && Announced("DISPLAY"));
  const char* variable = x11 ? "DISPLAY" : "WAYLAND_DISPLAY";
  if (!Announced(variable)) {
    return std::string("SDL_VIDEODRIVER asks for ") + (x11 ? "X11" : "Wayland") + ", but " +
           variable + " is not set";
  }
  const std::string named = std::string(variable) + "=" + Printable(SDL_getenv(variable));
  const std::string socket = x11 ? X11SocketPath(SDL_getenv(variable)) : WaylandSocket();
  if (!socket.empty()) {
    if (auto cause = SocketCause(socket);
        cause && cause->find("no such file") == std::string::npos) {
      return "cannot reach the display at " + named + " (" + *cause + ")";
    }
  }
  // SDL's own words when the compositor hangs up on its connection as it starts
  // (patches/sdl3/0002-wayland-closed-connection-at-start.patch).
  constexpr std::string_view SdlClosed = "The Wayland compositor closed the connection";
  if (!x11 && SdlReason().starts_with(SdlClosed)) {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    return "the display " + Printable(display != nullptr ? display : "wayland-0") +
           " closed the connection while the program started";
  }
  // A display that answered our first exchange and then hung up on SDL's or Xlib's connection
  // says so again on a new one.
  if (auto failure = HandshakeFails(x11 ? DisplayProtocol::X11 : DisplayProtocol::Wayland)) {
    return *failure;
  }
  if (MemoryRunsShort()) return ErrnoText(ENOMEM);
  if (x11 && !socket.empty() && X11AdmitsAnyone(socket)) {
    return "the display " + Printable(SDL_getenv("DISPLAY")) +
           " closed the connection while the program started";
  }
  return "no display found at " + named;
}

std::unique_ptr<WindowSystem> DecideWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) return MakeX11WindowSystem();
  if (driver != nullptr && std::strcmp(driver, "wayland") == 0) return MakeWaylandWindowSystem();
  return MakePlainWindowSystem();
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

}  // namespace platform
