// A weston compositor nested in an X server as one of its windows, for Wayland clients.
#include "harness/NestedWeston.h"

#include <signal.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "harness/Timing.h"

namespace harness {

namespace {

using std::chrono::milliseconds;

}  // namespace

NestedWeston::NestedWeston(const std::string& display, const WestonOptions& options) {
  std::vector<std::string> argv{"weston",
                                "--backend=x11-backend.so",
                                "--use-pixman",
                                "--shell=" + options.Shell,
                                "--socket=" + Socket_,
                                "--width=" + std::to_string(options.Output.Width),
                                "--height=" + std::to_string(options.Output.Height)};
  if (options.Xwayland) argv.push_back("--xwayland");
  argv.insert(argv.end(), options.ExtraArguments.begin(), options.ExtraArguments.end());
  Process_ = std::make_unique<ChildProcess>(
      SpawnOptions{.Argv = argv,
                   .Environment = CleanEnvironment({"DISPLAY=" + display, Runtime_.Variable()}),
                   .StdoutFd = Log_.Descriptor(),
                   .StderrFd = Log_.Descriptor()});
  // Weston makes its socket once it accepts clients; until then a client would fail.
  const std::filesystem::path socket = Runtime_.Path() / Socket_;
  const auto deadline = std::chrono::steady_clock::now() + WestonStartTimeout;
  // With Xwayland, weston names its display in its log once it listens there.
  constexpr std::string_view Listening = "xserver listening on display ";
  const auto xwaylandUp = [&] {
    if (!options.Xwayland) return true;
    const std::string log = Log_.Contents();
    const size_t at = log.find(Listening);
    if (at == std::string::npos) return false;
    const size_t start = at + Listening.size();
    const size_t end = log.find_first_of(" \n", start);
    if (end == std::string::npos) return false;
    XwaylandDisplay_ = log.substr(start, end - start);
    return true;
  };
  while (!std::filesystem::exists(socket) || !xwaylandUp()) {
    const std::optional<int> status = Process_->WaitFor(milliseconds{0});
    if (status || std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("weston did not make its socket (" + DescribeStatus(status) +
                               "); its output:\n" + Log_.Contents());
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

NestedWeston::~NestedWeston() {
  Process_->Signal(SIGTERM);
  if (!Process_->WaitFor(StopTimeout)) Process_->Kill();
}

std::vector<std::string> NestedWeston::ClientEnvironment() const {
  std::vector<std::string> environment{Runtime_.Variable(), "WAYLAND_DISPLAY=" + Socket_};
  if (!XwaylandDisplay_.empty()) environment.push_back("DISPLAY=" + XwaylandDisplay_);
  return environment;
}

}  // namespace harness
