// The real program as the first client of a fresh X server, one that resets whenever its last
// client leaves (started without -noreset, as xvfb-run and kiosk sessions start theirs).
#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

#include "e2e/ProgramFixture.h"
#include "harness/XServer.h"

namespace e2e {
namespace {

using harness::DescribeStatus;

// Long enough for the program to have made SDL's connections; nothing else connects before,
// so that the program is the server's only client while it starts. Under load it may take
// longer, and the harness's connection then only hides the fault it looks for.
constexpr milliseconds StartAlone{1000};

// The server and the program on one core, as on a small machine: the server's reset then
// overlaps the program's start, which on many idle cores it seldom does. Children inherit it.
class OneCore {
 public:
  OneCore() {
    if (sched_getaffinity(0, sizeof Saved_, &Saved_) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &Saved_)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      Pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
      return;
    }
  }
  ~OneCore() {
    if (Pinned_) sched_setaffinity(0, sizeof Saved_, &Saved_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t Saved_{};
  bool Pinned_ = false;
};

// Started the instant the server reports its display, thirty times on thirty fresh servers:
// a window every time, never "no display found".
TEST(FreshServer, OpensTheWindowWhenStartedTheInstantTheServerIsUp) {
  constexpr int Starts = 30;
  const std::string caption = scene::Form1().Caption();
  int windows = 0;
  std::vector<std::string> misses;
  const OneCore pinned;
  for (int start = 1; start <= Starts; ++start) {
    XServer server({.ConnectAtOnce = false});
    harness::Launch launch = Native();
    launch.Display = server.DisplayName();
    harness::Program app(launch);
    const std::string which = "start " + std::to_string(start) + ": ";
    if (app.WaitForExit(StartAlone)) {
      misses.push_back(which + app.Describe());
      continue;
    }
    harness::XConnection x(server.DisplayName());
    const auto window = x.FindWindow(caption, harness::WindowTimeout);
    if (!window) {
      misses.push_back(which + "no window; the program is " + app.Describe());
      continue;
    }
    ++windows;
    x.RequestClose(*window);
    const auto status = app.WaitForExit(harness::ExitTimeout);
    EXPECT_EQ(status, 0) << which << "after the close the program is " << DescribeStatus(status);
  }
  std::string all;
  for (const std::string& miss : misses) all += miss + "\n";
  EXPECT_EQ(windows, Starts) << all;
}

}  // namespace
}  // namespace e2e
