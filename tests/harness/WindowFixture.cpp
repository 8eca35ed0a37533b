// The fixture of every test of the real window: a private X server, a Wayland compositor nested
// in it when the test wants one, the program on either started by any launcher, its window or
// its frame in the compositor's output, screenshots, waits, and the pictures a failure leaves.
#include "harness/WindowFixture.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "harness/Artifacts.h"
#include "support/ImageDifference.h"
#include "support/Prerequisite.h"

namespace harness {

using std::chrono::milliseconds;

XServerOptions NestedServer() {
  return {.Screens = {{.Width = 1600, .Height = 1400}}};
}

void WindowFixture::TearDown() {
  if (App) {
    const bool ended = !App->Running();
    if (ExpectProgramRunning && ended) {
      ADD_FAILURE() << "expected the program to run until the end of the test; it is "
                    << App->Describe();
    } else if (HasFailure()) {
      std::cout << "The program is " << App->Describe() << "\n";
    }
  }
  if (Compositor && HasFailure()) std::cout << "The compositor's log:\n" << Compositor->Log();
  // The program goes before its display does, and a compositor before its X server.
  App.reset();
  StopCompanions();
  Compositor.reset();
  Weston.reset();
  Server.reset();
}

XServerOptions WindowFixture::DefaultServer() const {
  return {};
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
  if (window == 0) window = FormWindow;
  std::optional<platform::Image> image =
      area ? X().Screenshot(window, *area) : X().Screenshot(window);
  if (!image) {
    throw std::runtime_error("cannot read window " + std::to_string(window) + "; " +
                             ProgramState());
  }
  return std::move(*image);
}

platform::Image WindowFixture::WaitForScreen(const platform::Image& expected, milliseconds timeout,
                                             WindowId window) {
  if (window == 0) window = FormWindow;
  std::optional<platform::Image> got;
  PollUntil(timeout, [&] {
    std::optional<platform::Image> shot = X().Screenshot(window);
    if (!shot) return false;
    got = std::move(shot);
    return *got == expected;
  });
  return got ? std::move(*got) : Shot({}, window);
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

std::string WindowFixture::ProgramState() {
  return App ? "the program is " + App->Describe() : "the program was not started";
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

void WindowFixture::StartCompositor(const CompositorOptions& options) {
  if (!Server) StartServer(NestedServer());
  try {
    Compositor = std::make_unique<NestedCompositor>(*Server, options);
  } catch (const CompositorUnavailable& why) {
    MISSING_PREREQUISITE() << why.what();
  }
  Output = Compositor->OutputWindow();
  ASSERT_TRUE(X().FocusWindow(Output));
}

void WindowFixture::StartWeston(WestonOptions options) {
  if (!std::filesystem::exists("/usr/bin/weston"))
    MISSING_PREREQUISITE() << "weston is not installed";
  options.Shell = "desktop-shell.so";
  if (!Server) StartServer(NestedServer());
  Weston = std::make_unique<NestedWeston>(Server->DisplayName(), options);
  const std::optional<WindowId> output =
      X().FindWindow("Weston Compositor - screen0", WindowTimeout);
  ASSERT_TRUE(output) << "weston's output window did not appear; weston says:\n" << Weston->Log();
  Output = *output;
  // weston gives its keyboard to the client it maps while its own window has the focus.
  ASSERT_TRUE(X().FocusWindow(Output));
  ParkPointer();
}

std::vector<std::string> WindowFixture::CompositorClient(
    const std::vector<std::string>& extra) const {
  std::vector<std::string> environment =
      Compositor ? Compositor->ClientEnvironment() : Weston->ClientEnvironment();
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

Program& WindowFixture::StartOnCompositor(Launch launch) {
  launch.Environment = CompositorClient(launch.Environment);
  App = std::make_unique<Program>(launch);
  return *App;
}

std::optional<platform::Image> WindowFixture::OutputShot() {
  return X().Screenshot(Output);
}

std::optional<platform::Point> WindowFixture::FindFrame(const platform::Image& expected,
                                                        milliseconds timeout) {
  std::optional<platform::Point> at;
  PollUntil(timeout, [&] {
    if (std::optional<platform::Image> shot = OutputShot()) {
      Last = std::move(*shot);
      at = testing_support::Locate(Last, expected);
    }
    return at || (App && !App->Running());
  });
  return at;
}

std::string WindowFixture::Mismatch(const platform::Image& expected) {
  return "; the output is " + Keep(Last, "output") + ", the expected frame " +
         Keep(expected, "expected");
}

void WindowFixture::ParkPointer() {
  const std::optional<platform::Rect> output = X().ClientGeometry(Output);
  if (output) X().MovePointer({output->Right() - 4, output->Bottom() - 4});
}

void WindowFixture::ClickOutput(platform::Point at) {
  const std::optional<platform::Rect> output = X().ClientGeometry(Output);
  ASSERT_TRUE(output) << "cannot find the compositor's output window";
  X().Click({output->X + at.X, output->Y + at.Y});
}

void WindowFixture::SendKeymapFirst() {
  X().KeyDown("Shift_L");
  X().KeyUp("Shift_L");
  std::this_thread::sleep_for(SettleTime);
}

}  // namespace harness
