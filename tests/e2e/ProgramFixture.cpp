// A fixture for tests of the real window: a private X server, the program on it, and the
// headless run of the same window that says what the screen should show.
#include "e2e/ProgramFixture.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "harness/Artifacts.h"

namespace e2e {

using harness::DescribeStatus;
using std::chrono::milliseconds;

Layout LayoutOf(const scene::Form1& form) {
  return {.Client = form.ClientSize(),
          .FloorOuter = form.PictureFloor.OuterRect(),
          .FloorClient = form.PictureFloor.ClientRect(),
          .SpriteOuter = form.PictureMain.OuterRect(),
          .MaskOuter = form.PictureMirror.OuterRect(),
          .MaskClient = form.PictureMirror.ClientRect()};
}

void ProgramFixture::SetUp() {
  SceneFixture::SetUp();
  if (HasFatalFailure()) return;
  Server = std::make_unique<XServer>();
  App = std::make_unique<Program>(Server->DisplayName());
  const std::optional<WindowId> window = X().FindWindow(Form->Caption(), WindowTimeout);
  ASSERT_TRUE(window) << "expected a window titled \"" << Form->Caption() << "\" within "
                      << WindowTimeout.count() << " ms; none came, and the program is "
                      << DescribeStatus(App->WaitForExit(milliseconds{0})) << " with stderr:\n"
                      << App->Stderr();
  FormWindow = *window;
}

void ProgramFixture::TearDown() {
  if (App) {
    const std::optional<int> status = App->WaitForExit(milliseconds{0});
    if (ExpectProgramRunning && status) {
      ADD_FAILURE() << "expected the program to run until the end of the test; it ended with "
                    << DescribeStatus(status) << ", stderr:\n"
                    << App->Stderr();
    } else if (HasFailure()) {
      std::cout << "The program's stderr:\n" << App->Stderr() << "\n";
    }
  }
  // The program goes before its display does.
  App.reset();
  Server.reset();
}

platform::Image ProgramFixture::Shot() {
  std::optional<platform::Image> image = X().Screenshot(FormWindow);
  if (!image) {
    throw std::runtime_error("cannot read the program's window; the program is " +
                             DescribeStatus(App->WaitForExit(milliseconds{0})));
  }
  return std::move(*image);
}

platform::Image ProgramFixture::Shot(const platform::Rect& area) {
  std::optional<platform::Image> image = X().Screenshot(FormWindow, area);
  if (!image) {
    throw std::runtime_error("cannot read the program's window; the program is " +
                             DescribeStatus(App->WaitForExit(milliseconds{0})));
  }
  return std::move(*image);
}

platform::Image ProgramFixture::WaitForScreen(const platform::Image& expected,
                                              milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A window that is being resized can refuse one read (its size changed between asking
    // for it and reading); only a window that stays unreadable is a failure.
    if (std::optional<platform::Image> got = X().Screenshot(FormWindow)) {
      if (*got == expected || std::chrono::steady_clock::now() >= deadline) return std::move(*got);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return Shot();
    }
    std::this_thread::sleep_for(milliseconds{10});
  }
}

std::string ProgramFixture::Mismatch(const platform::Image& got, const platform::Image& expected) {
  return scene::testing_support::FirstDifference(got, expected) + "; the screenshot is " +
         Keep(got, "screenshot") + ", the expected picture " + Keep(expected, "expected");
}

std::string ProgramFixture::Keep(const platform::Image& image, std::string_view what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      std::string(test->test_suite_name()) + "." + test->name() + "-" + std::string(what) + ".png";
  // Parameterised tests put slashes in their names.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path path = std::filesystem::path(E2E_ARTIFACT_DIR) / name;
  return harness::SavePicture(image, path) ? path.string() : "(not saved: " + path.string() + ")";
}

void ProgramFixture::FocusProgram() {
  ASSERT_TRUE(X().FocusWindow(FormWindow))
      << "expected the program's window to take the keyboard focus; the focus is on window "
      << X().FocusedWindow();
}

void ProgramFixture::ClickProgram(platform::Point at) {
  const std::optional<platform::Rect> window = X().ClientGeometry(FormWindow);
  if (!window) throw std::runtime_error("cannot find the program's window on the screen");
  X().Click({window->X + at.X, window->Y + at.Y});
}

}  // namespace e2e
