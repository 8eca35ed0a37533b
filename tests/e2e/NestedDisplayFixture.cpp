// A fixture for the program on a Wayland compositor nested in a private Xvfb: the server, the
// compositor (weston, sway, cage or kwin), the program on it, and its frame found in the
// compositor's output by its pixels.
#include "e2e/NestedDisplayFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "harness/Artifacts.h"
#include "harness/Timing.h"
#include "support/ImageDifference.h"
#include "support/Prerequisite.h"

namespace e2e {

harness::Launch ProgramOn(std::optional<std::string> display, std::vector<std::string> environment,
                          std::vector<std::string> launcher, std::string path) {
  return {.Path = std::move(path),
          .Launcher = std::move(launcher),
          .Display = std::move(display),
          .Environment = std::move(environment)};
}

using harness::DescribeStatus;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// In sanitizer builds, what the Wayland libraries under SDL leave at exit (see the file); the
// whole stack is taken, since the frames of unloaded libraries have no module to match.
constexpr const char* WaylandLeakSuppressions =
    "LSAN_OPTIONS=suppressions=" WAYLAND_LSAN_SUPPRESSIONS
    ":print_suppressions=0:fast_unwind_on_malloc=0";

}  // namespace

std::optional<long> ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

std::string LargestMappings(pid_t pid, int count) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> resident;
  std::string line;
  std::string name;
  while (std::getline(smaps, line)) {
    // A mapping's line: its range, permissions, offset, device, inode, then the name if any.
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode;
    fields >> range >> permissions >> offset >> device >> inode;
    if (range.find('-') != std::string::npos && !range.ends_with(':')) {
      name.clear();
      std::getline(fields >> std::ws, name);
      if (name.empty()) name = "[anonymous]";
    } else if (line.starts_with("Rss:")) {
      resident[name] += std::stol(line.substr(4));
    }
  }
  std::vector<std::pair<long, std::string>> largest;
  for (const auto& [mapped, kib] : resident) largest.emplace_back(kib, mapped);
  std::sort(largest.rbegin(), largest.rend());
  if (largest.size() > static_cast<size_t>(count)) largest.resize(count);
  std::string text;
  for (const auto& [kib, mapped] : largest) text += std::to_string(kib) + " " + mapped + "\n";
  return text;
}

void NestedDisplayFixture::TearDown() {
  if (App && HasFailure()) std::cout << "The program's stderr:\n" << App->Stderr() << "\n";
  if (Compositor && HasFailure()) std::cout << "The compositor's log:\n" << Compositor->Log();
  // The program goes before its compositor, and the compositor before its X server.
  App.reset();
  Compositor.reset();
  Weston.reset();
  Server.reset();
}

void NestedDisplayFixture::StartServer(const harness::XServerOptions& options) {
  Server = std::make_unique<harness::XServer>(options);
}

void NestedDisplayFixture::StartCompositor(const harness::CompositorOptions& options) {
  if (!Server) StartServer();
  try {
    Compositor = std::make_unique<harness::NestedCompositor>(*Server, options);
  } catch (const harness::CompositorUnavailable& why) {
    MISSING_PREREQUISITE() << why.what();
  }
  Output = Compositor->OutputWindow();
  ASSERT_TRUE(X().FocusWindow(Output));
}

void NestedDisplayFixture::StartWeston(harness::WestonOptions options) {
  if (!std::filesystem::exists("/usr/bin/weston"))
    MISSING_PREREQUISITE() << "weston is not installed";
  options.Shell = "desktop-shell.so";
  if (!Server) StartServer();
  Weston = std::make_unique<harness::NestedWeston>(Server->DisplayName(), options);
  const std::optional<harness::WindowId> output =
      X().FindWindow("Weston Compositor - screen0", WindowTimeout);
  ASSERT_TRUE(output) << "weston's output window did not appear; weston says:\n" << Weston->Log();
  Output = *output;
  // weston gives its keyboard to the client it maps while its own window has the focus.
  ASSERT_TRUE(X().FocusWindow(Output));
  ParkPointer();
}

void NestedDisplayFixture::StartProgram(const std::vector<std::string>& extra) {
  std::vector<std::string> environment =
      Compositor ? Compositor->ClientEnvironment() : Weston->ClientEnvironment();
  environment.push_back(WaylandLeakSuppressions);
  environment.insert(environment.end(), extra.begin(), extra.end());
  App = std::make_unique<harness::Program>(ProgramOn(std::nullopt, environment));
}

std::optional<platform::Image> NestedDisplayFixture::OutputShot() {
  return X().Screenshot(Output);
}

std::optional<platform::Point> NestedDisplayFixture::FindFrame(const platform::Image& expected,
                                                               milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (std::optional<platform::Image> shot = OutputShot()) {
      Last = std::move(*shot);
      if (auto at = Locate(Last, expected)) return at;
    }
    if (Clock::now() >= deadline || (App && !App->Running())) return std::nullopt;
    std::this_thread::sleep_for(milliseconds{20});
  }
}

std::string NestedDisplayFixture::Mismatch(const platform::Image& expected) {
  return "; the output is " + Keep(Last, "output") + ", the expected frame " +
         Keep(expected, "expected");
}

std::string NestedDisplayFixture::Keep(const platform::Image& image, std::string_view what) {
  return harness::KeepForCurrentTest(image, what);
}

std::string NestedDisplayFixture::ProgramState() {
  if (!App) return "the program was not started";
  return "the program is " + DescribeStatus(App->WaitForExit(milliseconds{0})) + ", stderr:\n" +
         App->Stderr();
}

void NestedDisplayFixture::ParkPointer() {
  const std::optional<platform::Rect> output = X().ClientGeometry(Output);
  if (output) X().MovePointer({output->Right() - 4, output->Bottom() - 4});
}

void NestedDisplayFixture::ClickOutput(platform::Point at) {
  const std::optional<platform::Rect> output = X().ClientGeometry(Output);
  ASSERT_TRUE(output) << "cannot find the compositor's output window";
  X().Click({output->X + at.X, output->Y + at.Y});
}

void NestedDisplayFixture::SendKeymapFirst() {
  X().KeyDown("Shift_L");
  X().KeyUp("Shift_L");
  std::this_thread::sleep_for(harness::SettleTime);
}

}  // namespace e2e
