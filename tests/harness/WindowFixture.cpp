// The fixture of every test of the real window: a private X server, the program on it started
// by any launcher, its window, screenshots, waits, and the pictures a failure leaves behind.
#include "harness/WindowFixture.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "harness/Artifacts.h"

namespace harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A test starts the server first, then the program, whose window StartForm finds and stores in
// FormWindow; screenshots, focus and clicks then work on that window. Failures along the way carry
// the program's state and stderr from Describe. TearDown judges whether the program survived, then
// dismantles everything, program first and server last.
void WindowFixture::TearDown() {
  if (App) {
    // This must be asked before the reset below, which kills a program that is still running.
    const bool ended = !App->Running();
    if (ExpectProgramRunning && ended) {
      ADD_FAILURE() << "expected the program to run until the end of the test; it is "
                    << App->Describe();
    } else if (HasFailure()) {
      std::cout << "The program is " << App->Describe() << "\n";
    }
  }
  // The program goes before its display does.
  App.reset();
  StopCompanions();
  Server.reset();
}

void WindowFixture::StartServer(const XServerOptions& options) {
  Server = std::make_unique<XServer>(options);
}

Program& WindowFixture::Start(Launch launch) {
  // A display named by the launch wins over the fixture's server. With neither, the program gets
  // no DISPLAY unless launch.Environment sets one, since CleanEnvironment drops the inherited
  // value.
  if (!launch.Display && Server) launch.Display = Server->DisplayName();
  // The new program is started before the assignment destroys a previous one, so on a second Start
  // both run for a moment. References to the earlier Program are dangling afterwards.
  App = std::make_unique<Program>(launch);
  return *App;
}

WindowId WindowFixture::FindWindow(std::string_view title) {
  const milliseconds timeout = App->How().WindowTimeout;
  if (const std::optional<WindowId> window = X().FindWindow(title, timeout)) return *window;
  std::string windows;
  for (const std::string& name : X().WindowTitles()) windows += " \"" + name + "\"";
  ADD_FAILURE() << "expected a window titled \"" << title << "\" within " << timeout.count()
                << " ms; the windows there are:" << (windows.empty() ? " none" : windows)
                << "; the program is " << App->Describe();
  return 0;
}

void WindowFixture::StartForm(Launch launch) {
  Start(std::move(launch));
  FormWindow = FindWindow(Form->Caption());
  // A fatal assertion returns from this function only; the calling test goes on unless it checks
  // for the failure itself.
  ASSERT_NE(FormWindow, 0u);
}

platform::Image WindowFixture::Shot(const std::optional<platform::Rect>& area, WindowId window) {
  // Window 0 stands for the program's main window, so StartForm must have found it by then.
  if (window == 0) window = FormWindow;
  std::optional<platform::Image> image =
      area ? X().Screenshot(window, *area) : X().Screenshot(window);
  if (!image) {
    throw std::runtime_error("cannot read window " + std::to_string(window) + "; the program is " +
                             (App ? App->Describe() : "not started"));
  }
  return std::move(*image);
}

platform::Image WindowFixture::WaitForScreen(const platform::Image& expected, milliseconds timeout,
                                             WindowId window) {
  if (window == 0) window = FormWindow;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (std::optional<platform::Image> got = X().Screenshot(window)) {
      // At the deadline the last screenshot is returned even though it differs, so the caller has
      // to compare it with the expected picture. The clock is read after the screenshot, so even a
      // zero timeout gets one look.
      if (*got == expected || Clock::now() >= deadline) return std::move(*got);
    } else if (Clock::now() >= deadline) {
      // One last attempt, which throws with the program's state if the window still cannot be
      // read.
      return Shot({}, window);
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

// Each call saves both pictures, so it belongs in the message of a failed comparison.
std::string WindowFixture::Mismatch(const platform::Image& got, const platform::Image& expected) {
  return testing_support::FirstDifference(got, expected) + "; the screenshot is " +
         Keep(got, "screenshot") + ", the expected picture " + Keep(expected, "expected");
}

std::string KeepForCurrentTest(const platform::Image& image, std::string_view what) {
  // This is null outside a running test, so pictures can only be kept while one runs.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      std::string(test->test_suite_name()) + "." + test->name() + "-" + std::string(what) + ".png";
  // Parameterised tests put slashes in their names.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path path = std::filesystem::path(HARNESS_ARTIFACT_DIR) / name;
  return SavePicture(image, path) ? path.string() : "(not saved: " + path.string() + ")";
}

std::string WindowFixture::Keep(const platform::Image& image, std::string_view what) {
  return KeepForCurrentTest(image, what);
}

void WindowFixture::FocusProgram() {
  ASSERT_TRUE(X().FocusWindow(FormWindow))
      << "expected the program's window to take the keyboard focus; the focus is on window "
      << X().FocusedWindow();
}

void WindowFixture::ClickProgram(platform::Point at) {
  const std::optional<platform::Rect> window = X().ClientGeometry(FormWindow);
  if (!window) throw std::runtime_error("cannot find the program's window on the screen");
  // The point counts from the client area's corner: with that corner at (200, 150) on the screen,
  // {5, 7} clicks at (205, 157).
  X().Click({window->X + at.X, window->Y + at.Y});
}

void WindowFixture::HoldKey(std::string_view key) {
  X().KeyDown(key);
  std::this_thread::sleep_for(HoldTime);
  X().KeyUp(key);
  std::this_thread::sleep_for(SettleTime);
}

}  // namespace harness
