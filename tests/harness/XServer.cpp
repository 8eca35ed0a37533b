// A private Xvfb for a test or a probe: its screens, its arguments, its resources.
#include "harness/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "harness/Timing.h"

namespace harness {

namespace {

using std::chrono::milliseconds;

// Reads Xvfb's display number from the pipe it was given with -displayfd: it writes the number
// once it accepts connections, or closes the pipe by dying.
std::optional<std::string> ReadDisplayNumber(int fd, milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got <= 0) return std::nullopt;
    if (c == '\n') return text.empty() ? std::nullopt : std::optional(text);
    text.push_back(c);
  }
}

std::vector<std::string> Arguments(const XServerOptions& options, int displayFd) {
  if (options.Screens.empty()) throw std::invalid_argument("an X server needs a screen");
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(displayFd)};
  for (size_t i = 0; i < options.Screens.size(); ++i) {
    const ScreenConfig& s = options.Screens[i];
    argv.insert(argv.end(), {"-screen", std::to_string(i),
                             std::to_string(s.Width) + "x" + std::to_string(s.Height) + "x" +
                                 std::to_string(s.Depth)});
  }
  argv.insert(argv.end(), {"-nolisten", "tcp"});
  argv.insert(argv.end(), options.ExtraArguments.begin(), options.ExtraArguments.end());
  return argv;
}

}  // namespace

XServer::XServer(const XServerOptions& options) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
  try {
    Process_ = std::make_unique<ChildProcess>(SpawnOptions{.Argv = Arguments(options, fds[1]),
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
  const std::optional<std::string> number = ReadDisplayNumber(fds[0], ServerStartTimeout);
  close(fds[0]);
  if (!number) {
    throw std::runtime_error("Xvfb did not report a display (" +
                             DescribeStatus(Process_->WaitFor(milliseconds{0})) +
                             "); its output:\n" + Log_.Contents());
  }
  DisplayName_ = ":" + *number;
  if (!options.ConnectAtOnce) {
    if (!options.Resources.empty()) {
      throw std::invalid_argument("X resources are set on the harness's first connection");
    }
    return;
  }
  Connection_ = std::make_unique<XConnection>(DisplayName_);
  if (!options.Resources.empty()) Connection_->SetResources(options.Resources);
}

XServer::~XServer() {
  // The connection goes first: Xlib ends the process when its server vanishes under it.
  Connection_.reset();
  Process_->Signal(SIGTERM);
  if (!Process_->WaitFor(StopTimeout)) Process_->Kill();
}

std::string XServer::ScreenName(int screen) const {
  return DisplayName_ + "." + std::to_string(screen);
}

}  // namespace harness
