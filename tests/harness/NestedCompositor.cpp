// sway, cage or kwin nested in an X server as one of its windows, for Wayland clients: one way of
// starting each, with the user, runtime directory and settings it needs.
#include "harness/NestedCompositor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "harness/Timing.h"
#include "harness/XServer.h"

// Xlib comes last: its macros (None, Status, Bool) would rename things in the headers above.
#include <X11/Xlib.h>

namespace harness {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// cage always opens the X11 backend's default window.
constexpr platform::Size CageOutput{1024, 768};
constexpr const char* KwinSocket = "masked-sprite-wayland";

bool Installed(const char* program) {
  return fs::exists(fs::path("/usr/bin") / program);
}

// The first socket in `directory` whose name starts with `prefix` (not its lock file).
std::optional<std::string> SocketIn(const fs::path& directory, std::string_view prefix) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && entry.is_socket(error)) return name;
  }
  return std::nullopt;
}

// The mapped top-level window of about `size` (kwin rounds its logical size) other than `other`,
// lowest first: the compositor's output, which sway and cage give no name.
std::optional<WindowId> OutputWindowOf(XConnection& x, platform::Size size, WindowId other = 0) {
  Display* display = x.Native();
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<WindowId> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    constexpr int Rounding = 2;
    if (children[i] == other) continue;
    if (attributes.map_state == IsViewable && std::abs(attributes.width - size.Width) <= Rounding &&
        std::abs(attributes.height - size.Height) <= Rounding) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::string ScaleText(double scale) {
  std::ostringstream text;
  text << scale;
  return text.str();
}

void OwnBy(const fs::path& path, const UnprivilegedUser& user) {
  if (geteuid() == 0 && chown(path.c_str(), user.Uid, user.Gid) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " to the compositor's user");
  }
}

}  // namespace

std::string_view NameOf(CompositorKind kind) {
  switch (kind) {
    case CompositorKind::Sway:
      return "sway";
    case CompositorKind::Cage:
      return "cage";
    case CompositorKind::Kwin:
      return "kwin_wayland";
  }
  return "?";
}

NestedCompositor::NestedCompositor(XServer& server, const CompositorOptions& options)
    : Options_(options) {
  if (!Installed(NameOf(Options_.Kind).data())) {
    throw CompositorUnavailable(std::string(NameOf(Options_.Kind)) + " is not installed");
  }
  if (Options_.Kind == CompositorKind::Cage) Options_.Output = CageOutput;
  if (Options_.Xwayland && Options_.Kind != CompositorKind::Sway) {
    throw std::logic_error("only sway is started with its Xwayland");
  }
  User_ = CompositorUser();
  OwnBy(Runtime_.Path(), User_);
  OwnBy(Home_.Path(), User_);

  std::vector<std::string> environment{"DISPLAY=" + server.DisplayName(), Runtime_.Variable(),
                                       "HOME=" + Home_.Path().string(),
                                       "XDG_CONFIG_HOME=" + (Home_.Path() / ".config").string()};
  if (Options_.Kind == CompositorKind::Kwin) {
    // QPainter: kwin's software compositing, as pixman is for wlroots.
    environment.push_back("KWIN_COMPOSE=Q");
  } else {
    environment.insert(environment.end(), {"WLR_BACKENDS=x11", "WLR_RENDERER=pixman"});
    if (Options_.SecondScale > 0) environment.push_back("WLR_X11_OUTPUTS=2");
  }
  SpawnOptions spawn{.Argv = Command(server.DisplayName()),
                     .Environment = CleanEnvironment(environment),
                     .StdoutFd = Log_.Descriptor(),
                     .StderrFd = Log_.Descriptor()};
  if (Options_.Kind == CompositorKind::Cage) spawn.InheritedFds = {KeepAlive_[0]};
  try {
    Process_ = std::make_unique<ChildProcess>(spawn);
  } catch (const std::system_error& error) {
    // kwin_wayland carries a file capability (cap_sys_resource) that a container without it
    // refuses to exec; Command() runs a copy without it, so this is anything else.
    throw CompositorUnavailable(std::string(NameOf(Options_.Kind)) + ": " + error.what());
  }
  if (KeepAlive_[0] >= 0) {
    close(KeepAlive_[0]);
    KeepAlive_[0] = -1;
  }
  WaitUntilUp(server);
}

NestedCompositor::~NestedCompositor() {
  for (int& fd : KeepAlive_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (Process_) {
    Process_->Signal(SIGTERM);
    if (!Process_->WaitFor(StopTimeout)) Process_->Kill();
  }
}

std::vector<std::string> NestedCompositor::Command(const std::string& display) {
  const std::string width = std::to_string(Options_.Output.Width);
  const std::string height = std::to_string(Options_.Output.Height);
  std::vector<std::string> argv = User_.Prefix;
  switch (Options_.Kind) {
    case CompositorKind::Sway: {
      // Without Xwayland unless asked (the tests' X server is not sway's), with the program
      // floating at its own size as a window that cannot be resized is on a desktop, without a
      // border, so that what lies around the window is the output's background, and the
      // output at the size and scale asked for. With Xwayland, sway names its display to the
      // programs it starts, and one of them writes it down.
      const fs::path config = Home_.Path() / "sway.config";
      std::ofstream(config)
          << (Options_.Xwayland ? "xwayland force\n" : "xwayland disable\n")
          << (Options_.Xwayland ? "exec sh -c 'printf %s \"$DISPLAY\" >" + XwaylandFile().string() +
                                      ".part && mv " + XwaylandFile().string() + ".part " +
                                      XwaylandFile().string() + "'\n"
                                : "")
          << "output * resolution " << width << "x" << height << " scale "
          << ScaleText(Options_.Scale) << "\n"
          << (Options_.SecondScale > 0
                  ? "output X11-1 position 0 0\noutput X11-2 scale " +
                        ScaleText(Options_.SecondScale) + " position " +
                        std::to_string(std::lround(Options_.Output.Width / Options_.Scale)) + " 0\n"
                  : "")
          << (Options_.Window == SwayWindow::FloatingBare
                  ? "for_window [app_id=\"" MASKED_SPRITE_APP_ID
                    "\"] floating enable, border none\n"
              : Options_.Window == SwayWindow::Floating
                  ? "for_window [app_id=\"" MASKED_SPRITE_APP_ID "\"] floating enable\n"
                  : "")
          << "focus_follows_mouse no\n";
      OwnBy(config, User_);
      argv.insert(argv.end(), {"sway", "--config", config.string()});
      break;
    }
    case CompositorKind::Cage:
      // cage ends when its one client ends; the client is a cat on a pipe that this object
      // holds, and the program under test connects on its own.
      if (pipe2(KeepAlive_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
      argv.insert(argv.end(), {"cage", "--", "sh", "-c",
                               "exec cat <&" + std::to_string(KeepAlive_[0]) + " >/dev/null"});
      break;
    case CompositorKind::Kwin: {
      // A copy of the executable carries no file capability, so that it starts where the
      // original may not (see the constructor); kwin does without the capability.
      const fs::path copy = Home_.Path() / "kwin_wayland";
      fs::copy_file("/usr/bin/kwin_wayland", copy);
      OwnBy(copy, User_);
      // kwin takes the window's size in logical pixels.
      const auto logical = [&](int32_t device) {
        return std::to_string(std::lround(device / Options_.Scale));
      };
      WriteKwinOutputConfig();
      argv.insert(argv.end(),
                  {copy.string(), "--x11-display", display, "--socket", KwinSocket, "--width",
                   logical(Options_.Output.Width), "--height", logical(Options_.Output.Height),
                   "--scale", ScaleText(Options_.Scale), "--no-lockscreen", "--no-global-shortcuts",
                   "--no-kactivities"});
      break;
    }
  }
  return argv;
}

// kwin 6 makes its window --scale times the logical size asked for, but gives the output the
// scale of its own output settings, which it works out from the screen's physical size where it
// has none stored: 1 for a nested window, which has no physical size. The settings it reads
// (kwinoutputconfig.json) name the output (X11-0, the first window, with no EDID) and its scale.
// kwin 5.27 takes --scale as the output's scale and reads no such file.
void NestedCompositor::WriteKwinOutputConfig() {
  const fs::path config = Home_.Path() / ".config";
  fs::create_directories(config);
  OwnBy(config, User_);
  const fs::path file = config / "kwinoutputconfig.json";
  std::ofstream(file) << R"([{"name": "outputs", "data": [{"connectorName": "X11-0", "scale": )"
                      << ScaleText(Options_.Scale) << R"(}]}, {"name": "setups", "data": []}])"
                      << "\n";
  OwnBy(file, User_);
}

void NestedCompositor::WaitUntilUp(XServer& server) {
  const auto deadline = Clock::now() + CompositorStartTimeout;
  const std::string name(NameOf(Options_.Kind));
  for (;;) {
    if (Socket_.empty()) {
      Socket_ =
          SocketIn(Runtime_.Path(), Options_.Kind == CompositorKind::Kwin ? KwinSocket : "wayland-")
              .value_or("");
    }
    if (Options_.Kind == CompositorKind::Sway && SwaySocket_.empty()) {
      if (auto ipc = SocketIn(Runtime_.Path(), "sway-ipc.")) {
        SwaySocket_ = (Runtime_.Path() / *ipc).string();
      }
    }
    if (!Output_) {
      Output_ = OutputWindowOf(server.X(), Options_.Output).value_or(0);
      if (Output_) {
        const std::optional<platform::Rect> area = server.X().ClientGeometry(Output_);
        if (area) Options_.Output = {area->Width, area->Height};
      }
    }
    if (Options_.Xwayland && XwaylandDisplay_.empty()) {
      std::ifstream(XwaylandFile()) >> XwaylandDisplay_;
    }
    if (Output_ && Options_.SecondScale > 0 && !Second_) {
      Second_ = OutputWindowOf(server.X(), Options_.Output, Output_).value_or(0);
      // wlroots opens both windows at the screen's corner: the other goes beside the first.
      if (Second_) server.X().MoveWindow(Second_, {Options_.Output.Width, 0});
    }
    const bool up = !Socket_.empty() && Output_ != 0 &&
                    (Options_.SecondScale == 0 || Second_ != 0) &&
                    (Options_.Kind != CompositorKind::Sway || !SwaySocket_.empty()) &&
                    (!Options_.Xwayland || !XwaylandDisplay_.empty());
    if (up) return;
    const std::optional<int> status = Process_->WaitFor(milliseconds{0});
    if (status || Clock::now() >= deadline) {
      const std::string message = name + " did not come up (" + DescribeStatus(status) +
                                  "); its output:\n" + Log_.Contents();
      // kwin needs more of a desktop session than sway; where it cannot start, its tests
      // have nothing to run on rather than a fault to show.
      if (Options_.Kind == CompositorKind::Kwin) throw CompositorUnavailable(message);
      throw std::runtime_error(message);
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

std::vector<std::string> NestedCompositor::ClientEnvironment() const {
  std::vector<std::string> environment{Runtime_.Variable(), "WAYLAND_DISPLAY=" + Socket_};
  if (!XwaylandDisplay_.empty()) environment.push_back("DISPLAY=" + XwaylandDisplay_);
  return environment;
}

std::filesystem::path NestedCompositor::XwaylandFile() const {
  return Home_.Path() / "xwayland-display";
}

CommandResult NestedCompositor::SwayMessage(const std::vector<std::string>& arguments) const {
  if (Options_.Kind != CompositorKind::Sway) throw std::logic_error("swaymsg needs sway");
  std::vector<std::string> argv{"swaymsg", "--socket", SwaySocket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv, CleanEnvironment(), CompositorCommandTimeout);
}

}  // namespace harness
