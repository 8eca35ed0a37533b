// The real window on a real X server: its place, its first frame, closing, resizing, and what
// the program does without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "e2e/ProgramFixture.h"
#include "harness/RuntimeDirectory.h"

namespace e2e {
namespace {

using harness::DescribeStatus;
using harness::ExitTimeout;
using harness::ScreenTimeout;
using harness::White;
using scene::testing_support::PanelBackColor;
using scene::testing_support::SpriteColor;
using std::chrono::milliseconds;

std::string Describe(const platform::Rect& r) {
  return std::to_string(r.Width) + " x " + std::to_string(r.Height) + " at (" +
         std::to_string(r.X) + ", " + std::to_string(r.Y) + ")";
}

std::string Hex(platform::Color c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", c);
  return text;
}

class RealWindow : public ProgramFixture {};

TEST_F(RealWindow, IsTitledForm1WithItsClientSizeCentredOnTheScreen) {
  // The fixture found the window by its title already; what is left is its place.
  const std::optional<platform::Rect> geometry = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(geometry) << "expected to read the window's geometry";
  const platform::Size client = Panels.Client;
  EXPECT_EQ(geometry->Width, client.Width) << "client area " << Describe(*geometry);
  EXPECT_EQ(geometry->Height, client.Height) << "client area " << Describe(*geometry);
  // The screen's width less the window's splits evenly; its height less the window's does not,
  // so either neighbour of the half is centred.
  const platform::Size screen = X().ScreenSize();
  const int centredX = (screen.Width - client.Width) / 2;
  const int centredY = (screen.Height - client.Height) / 2;
  EXPECT_EQ(geometry->X, centredX) << "client area " << Describe(*geometry);
  EXPECT_TRUE(geometry->Y == centredY || geometry->Y == centredY + 1)
      << "expected the client area's top at y " << centredY << " or " << centredY + 1 << "; it is "
      << Describe(*geometry);
}

TEST_F(RealWindow, ShowsExactlyTheFirstFrameOfTheHeadlessWindow) {
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForScreen(expected);
  ASSERT_TRUE(got == expected) << "expected the first frame on screen within "
                               << ScreenTimeout.count() << " ms: " << Mismatch(got, expected);

  // The same frame could be wrong in both runs; these facts stand on their own.
  struct Fact {
    const char* What;
    platform::Point At;
    platform::Color Color;
  };
  // A floor pixel well inside the sprite's ellipse.
  constexpr platform::Point InSprite{scene::StartX + 50, scene::StartY + 50};
  const platform::Rect& floor = Panels.FloorClient;
  std::vector<Fact> facts{
      {"the sprite inside its ellipse", {floor.X + InSprite.X, floor.Y + InSprite.Y}, SpriteColor},
      {"the floor's border in the focus colour",
       {Panels.FloorOuter.X, Panels.FloorOuter.Y},
       FocusColor},
  };
  // The mask panel is in front where the two small panels overlap: its white picture, not the
  // sprite panel's black one or its border, shows in the strip where the sprite panel ends.
  constexpr int32_t StripRow = 5;  // above the ellipse of both pictures
  const platform::Rect strip = Intersect(Panels.SpriteOuter, Panels.MaskClient);
  for (int32_t x = strip.X; x < strip.Right(); ++x) {
    facts.push_back({"the mask panel's white", {x, Panels.MaskClient.Y + StripRow}, White});
  }
  for (const Fact& fact : facts) {
    const platform::Color pixel = got.At(fact.At.X, fact.At.Y);
    EXPECT_EQ(pixel, fact.Color) << "expected " << fact.What << " at window pixel (" << fact.At.X
                                 << ", " << fact.At.Y << "): " << Hex(fact.Color) << ", got "
                                 << Hex(pixel);
  }
}

TEST_F(RealWindow, ShowsItsFrameAgainWhereAnotherWindowUncoversIt) {
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForScreen(expected) == expected) << "expected the first frame to begin with";
  const std::optional<platform::Rect> window = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(window);
  // Across the sprite, the floor's border and both small panels.
  const WindowId cover = X().CreateWindow({window->X + 50, window->Y + 100, 400, 400});
  X().DestroyWindow(cover);
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << "expected the uncovered part repainted: "
                               << Mismatch(got, expected);
}

// Closing is what a window manager asks for with WM_DELETE_WINDOW; it must end the program
// cleanly even while a timer is running.
struct CloseCase {
  const char* Name;
  std::vector<std::string> HeldKeys;
  friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.Name; }
};

class RealWindowClose : public ProgramFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RealWindowClose, EndsTheProgramWithStatusZero) {
  FocusProgram();
  for (const std::string& key : GetParam().HeldKeys) X().KeyDown(key);
  if (!GetParam().HeldKeys.empty()) std::this_thread::sleep_for(milliseconds{100});
  ExpectProgramRunning = false;
  X().RequestClose(FormWindow);
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 0) << "expected the program to end with status 0 within " << ExitTimeout.count()
                       << " ms of the close request; it is " << DescribeStatus(status)
                       << ", stderr:\n"
                       << App->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Close, RealWindowClose,
    ::testing::Values(CloseCase{"Idle", {}}, CloseCase{"WhileRightIsHeld", {"Right"}},
                      CloseCase{"WhileRightAndDownAreHeld", {"Right", "Down"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Nothing in the window follows its size: after each resize the panels are where they were,
// cut off by a smaller window, and a larger one shows the window's background around them.
struct ResizeCase {
  const char* Name;
  std::vector<platform::Size> Sizes;  // an empty size stands for the window's own client size
  friend void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.Name; }
};

class RealWindowResize : public ProgramFixture, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(RealWindowResize, KeepsEveryPanelInPlace) {
  const platform::Image frame = ExpectedFrame(scene::StartX, scene::StartY);
  for (platform::Size size : GetParam().Sizes) {
    if (size == platform::Size{}) size = Panels.Client;
    SCOPED_TRACE("resized to " + std::to_string(size.Width) + " x " + std::to_string(size.Height));
    X().ResizeWindow(FormWindow, size.Width, size.Height);
    platform::Image expected(size.Width, size.Height, PanelBackColor);
    expected.Draw(frame, {0, 0});
    const platform::Image got = WaitForScreen(expected);
    EXPECT_TRUE(got == expected) << "expected the first frame unmoved on the window's background: "
                                 << Mismatch(got, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Resize, RealWindowResize,
                         ::testing::Values(ResizeCase{"Larger", {{700, 600}}},
                                           ResizeCase{"SmallerThenLarger",
                                                      {{300, 200}, {700, 600}}},
                                           ResizeCase{"LargerThenBack", {{700, 600}, {}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without any display the program must say so in one line and fail, whether or not the
// session has a runtime directory where a Wayland compositor could have been.
struct NoDisplayCase {
  const char* Name;
  std::optional<std::string> Display;
  bool WithRuntimeDirectory;
  friend void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.Name; }
};

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplay, ProgramPrintsOneLineAndExitsWithStatusOne) {
  std::optional<harness::RuntimeDirectory> runtime;
  std::vector<std::string> environment;
  if (GetParam().WithRuntimeDirectory) environment.push_back(runtime.emplace().Variable());
  harness::Program app(
      {.Path = MASKED_SPRITE_PROGRAM, .Display = GetParam().Display, .Environment = environment});
  const std::optional<int> status = app.WaitForExit(ExitTimeout);
  const std::string errors = app.Stderr();
  EXPECT_EQ(status, 1) << "expected exit status 1 within " << ExitTimeout.count()
                       << " ms; the program is " << DescribeStatus(status) << ", stderr:\n"
                       << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1)
      << "expected exactly one line on stderr, got:\n"
      << errors;
  EXPECT_TRUE(errors.ends_with('\n')) << "expected the line to be ended, got:\n" << errors;
  EXPECT_NE(errors.find("cannot open the window: "), std::string::npos)
      << "expected \"cannot open the window: \" on stderr, got:\n"
      << errors;
}

INSTANTIATE_TEST_SUITE_P(NoDisplay, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"DisplayUnset", std::nullopt, false},
                                           NoDisplayCase{"DisplayEmpty", "", false},
                                           NoDisplayCase{"DisplayUnsetWithRuntimeDirectory",
                                                         std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
