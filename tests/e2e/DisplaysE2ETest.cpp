// The real program on the displays Linux desktops have: X screens of every depth, HiDPI, small
// and two-screen setups, native Wayland, and the one line it says when the display fails it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Program.h"
#include "harness/Artifacts.h"
#include "harness/NestedWeston.h"
#include "harness/WindowManager.h"
#include "harness/XServer.h"
#include "support/ImageDifference.h"
#include "support/SceneFixture.h"

namespace e2e {
namespace {

using harness::DescribeStatus;
using harness::WindowId;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds WindowTimeout{10000};
constexpr milliseconds ScreenTimeout{5000};
constexpr milliseconds ExitTimeout{5000};
// Long enough for about twenty ticks; the tests only need the sprite to have moved.
constexpr milliseconds HoldTime{200};
constexpr milliseconds SettleTime{300};
constexpr int32_t Step = scene::StepPixels;
// In sanitizer builds, what the Wayland libraries under SDL leave at exit (see the file); the
// whole stack is taken, since the frames of unloaded libraries have no module to match.
constexpr const char* WaylandLeakSuppressions =
    "LSAN_OPTIONS=suppressions=" WAYLAND_LSAN_SUPPRESSIONS
    ":print_suppressions=0:fast_unwind_on_malloc=0";

// How far a channel read back from the screen may lie from its 8-bit value: the nearest of the
// screen's levels, as the program packs it, read back through the colormap.
struct ChannelLevels {
  int Red = 255;
  int Green = 255;
  int Blue = 255;
};

uint8_t OnLevels(uint8_t value, int top) {
  const int level = (value * top + 127) / 255;
  return static_cast<uint8_t>((level * 65535 / top) >> 8);
}

// The frame as a screen with these levels shows it, each pixel a `scale` x `scale` block.
platform::Image AsShown(const platform::Image& frame, ChannelLevels levels, int32_t scale) {
  platform::Image shown(frame.Width() * scale, frame.Height() * scale);
  for (int32_t y = 0; y < shown.Height(); ++y) {
    for (int32_t x = 0; x < shown.Width(); ++x) {
      const platform::Color c = frame.At(x / scale, y / scale);
      shown.Set(x, y,
                platform::Rgb(OnLevels(platform::RedOf(c), levels.Red),
                              OnLevels(platform::GreenOf(c), levels.Green),
                              OnLevels(platform::BlueOf(c), levels.Blue)));
    }
  }
  return shown;
}

// Where `part` lies in `whole`, looked for by its top-left pixels first.
std::optional<platform::Point> Locate(const platform::Image& whole, const platform::Image& part) {
  // A pixel of the photograph, which the plain window background around it cannot match.
  const platform::Point probe{20, 20};
  for (int32_t y = 0; y + part.Height() <= whole.Height(); ++y) {
    for (int32_t x = 0; x + part.Width() <= whole.Width(); ++x) {
      if (whole.At(x + probe.X, y + probe.Y) != part.At(probe.X, probe.Y)) continue;
      if (testing_support::Crop(whole, {x, y, part.Width(), part.Height()}) == part)
        return platform::Point{x, y};
    }
  }
  return std::nullopt;
}

// A program on a display of the test's own, and the headless window that says what it should
// show.
class DisplayTest : public scene::testing_support::SceneFixture {
 protected:
  void TearDown() override {
    if (App && HasFailure()) std::cout << "The program's stderr:\n" << App->Stderr() << "\n";
    App.reset();
    Weston.reset();
    Server.reset();
  }

  harness::XConnection& X() { return Server->X(); }

  void StartServer(const harness::XServerOptions& options = {}) {
    Server = std::make_unique<harness::XServer>(options);
  }

  // Starts the program and waits for its window (titled Form1) on the X server.
  void StartOnX(const std::string& display, const std::vector<std::string>& environment = {}) {
    App = std::make_unique<Program>(display, environment);
    FindForm();
  }

  void FindForm() {
    const std::optional<WindowId> window = X().FindWindow(Form->Caption(), WindowTimeout);
    ASSERT_TRUE(window) << "expected a window titled \"" << Form->Caption()
                        << "\"; none came, and the program is "
                        << DescribeStatus(App->WaitForExit(milliseconds{0})) << " with stderr:\n"
                        << App->Stderr();
    FormWindow = *window;
  }

  // Takes screenshots of `window` until one equals `expected` or the time is up; returns the
  // last.
  platform::Image WaitForShot(WindowId window, const platform::Image& expected) {
    const auto deadline = Clock::now() + ScreenTimeout;
    for (;;) {
      std::optional<platform::Image> shot = X().Screenshot(window);
      if (!shot) ADD_FAILURE() << "cannot read window " << window;
      if (!shot || *shot == expected || Clock::now() >= deadline) {
        return shot ? std::move(*shot) : platform::Image{};
      }
      std::this_thread::sleep_for(milliseconds{10});
    }
  }

  std::string Mismatch(const platform::Image& got, const platform::Image& expected) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string base = std::string(E2E_ARTIFACT_DIR) + "/" + name;
    harness::SavePicture(got, base + "-screenshot.png");
    harness::SavePicture(expected, base + "-expected.png");
    return testing_support::FirstDifference(got, expected) + "; see " + base + "-*.png";
  }

  // The sprite's column after Right was held a moment, found among the frames it can show.
  std::optional<int32_t> ColumnAfterRight(WindowId window, ChannelLevels levels, int32_t scale,
                                          const std::optional<platform::Rect>& area = {}) {
    X().KeyDown("Right");
    std::this_thread::sleep_for(HoldTime);
    X().KeyUp("Right");
    std::this_thread::sleep_for(SettleTime);
    std::optional<platform::Image> shot = X().Screenshot(window);
    if (!shot) return std::nullopt;
    const platform::Image seen = area ? testing_support::Crop(*shot, *area) : *shot;
    for (int32_t x = scene::StartX + Step; x <= scene::StartX + 100 * Step; x += Step) {
      const platform::Image expected = AsShown(ExpectedFrame(x, scene::StartY), levels, scale);
      if (seen == expected) return x;
    }
    Mismatch(seen, AsShown(ExpectedFrame(scene::StartX, scene::StartY), levels, scale));
    return std::nullopt;
  }

  std::unique_ptr<harness::XServer> Server;
  std::unique_ptr<harness::NestedWeston> Weston;
  std::unique_ptr<Program> App;
  WindowId FormWindow = 0;
};

// Every X visual: the exact colours where the screen holds them, the nearest ones where it
// has fewer levels, and never an error box; the arrow keys move the sprite on each.
struct ScreenCase {
  const char* Name;
  int Depth;
  ChannelLevels Levels;
  friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.Name; }
};

class XScreens : public DisplayTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(XScreens, ShowTheFirstFrameAndMoveTheSprite) {
  StartServer({.Screens = {{.Depth = GetParam().Depth}}});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image expected =
      AsShown(ExpectedFrame(scene::StartX, scene::StartY), GetParam().Levels, 1);
  const platform::Image got = WaitForShot(FormWindow, expected);
  ASSERT_TRUE(got == expected) << Mismatch(got, expected);
  ASSERT_TRUE(X().FocusWindow(FormWindow));
  const std::optional<int32_t> column = ColumnAfterRight(FormWindow, GetParam().Levels, 1);
  EXPECT_TRUE(column) << "expected the sprite to have moved right along its row";
  EXPECT_TRUE(App->Running()) << "the program ended: " << App->Stderr();
  EXPECT_EQ(App->Stderr(), "") << "expected nothing on stderr";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, XScreens,
    ::testing::Values(ScreenCase{"Depth24", 24, {255, 255, 255}},
                      // 10 bits a channel: every 8-bit colour survives exactly.
                      ScreenCase{"Depth30", 30, {1023, 1023, 1023}},
                      ScreenCase{"Depth16", 16, {31, 63, 31}}),
    [](const auto& info) { return std::string(info.param.Name); });

// HiDPI: the desktop's whole-number scale enlarges the window, and every pixel of the frame is
// an exact block; clicks land on the panel under them.
struct ScaleCase {
  const char* Name;
  std::vector<std::string> Resources;
  std::vector<std::string> Environment;
  int32_t Scale;
  friend void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.Name; }
};

class DesktopScale : public DisplayTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DesktopScale, EnlargesTheWindowInWholeBlocks) {
  StartServer({.Screens = {{.Width = 1600, .Height = 1200}},
               .ExtraArguments = {"-noreset"},
               .Resources = GetParam().Resources});
  StartOnX(Server->DisplayName(), GetParam().Environment);
  if (HasFatalFailure()) return;
  const int32_t k = GetParam().Scale;
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->Width, Form->ClientSize().Width * k);
  EXPECT_EQ(client->Height, Form->ClientSize().Height * k);
  const platform::Image expected = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, k);
  const platform::Image got = WaitForShot(FormWindow, expected);
  ASSERT_TRUE(got == expected) << Mismatch(got, expected);

  // A click in the middle of the mask panel, in device pixels, gives it the focus.
  const platform::Rect mask = Form->PictureMirror.OuterRect();
  X().Click(
      {client->X + (mask.X + mask.Width / 2) * k, client->Y + (mask.Y + mask.Height / 2) * k});
  Form->SetFocus(Form->PictureMirror);
  const platform::Image focused = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, k);
  const platform::Image after = WaitForShot(FormWindow, focused);
  EXPECT_TRUE(after == focused) << Mismatch(after, focused);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DesktopScale,
    ::testing::Values(ScaleCase{"XftDpi96", {"Xft.dpi: 96"}, {}, 1},
                      ScaleCase{"XftDpi120", {"Xft.dpi: 120"}, {}, 1},
                      // 1.5 rounds up.
                      ScaleCase{"XftDpi144", {"Xft.dpi: 144"}, {}, 2},
                      ScaleCase{"XftDpi192", {"Xft.dpi: 192"}, {}, 2},
                      ScaleCase{"GdkScale2", {}, {"GDK_SCALE=2"}, 2},
                      ScaleCase{"GdkScaleOverXftDpi", {"Xft.dpi: 192"}, {"GDK_SCALE=1"}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayTest, ArrowKeysMoveTheSpriteAtScaleTwo) {
  StartServer({.Screens = {{.Width = 1600, .Height = 1200}}, .Resources = {"Xft.dpi: 192"}});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image expected = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, 2);
  ASSERT_TRUE(WaitForShot(FormWindow, expected) == expected);
  ASSERT_TRUE(X().FocusWindow(FormWindow));
  EXPECT_TRUE(ColumnAfterRight(FormWindow, {}, 2)) << "expected the sprite to have moved right";
}

// Small screens: centred in the screen where the window fits; where it does not, its top-left
// corner (and a window manager's title bar above it) stays on the screen.
struct SmallScreenCase {
  const char* Name;
  platform::Size Screen;
  bool WindowManager;
  friend void PrintTo(const SmallScreenCase& c, std::ostream* out) { *out << c.Name; }
};

class SmallScreens : public DisplayTest, public ::testing::WithParamInterface<SmallScreenCase> {};

TEST_P(SmallScreens, KeepTheWindowsTopLeftOnTheScreen) {
  const platform::Size screen = GetParam().Screen;
  StartServer({.Screens = {{.Width = screen.Width, .Height = screen.Height}}});
  std::optional<harness::WindowManager> manager;
  if (GetParam().WindowManager) manager.emplace(*Server);
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  // Give a window manager the time to frame the window and the program to move it.
  std::this_thread::sleep_for(milliseconds{500});
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client);
  const platform::Size size = Form->ClientSize();
  if (!GetParam().WindowManager) {
    EXPECT_EQ(client->X, std::max(0, (screen.Width - size.Width) / 2));
    EXPECT_EQ(client->Y, std::max(0, (screen.Height - size.Height) / 2));
  } else {
    // Some room above the client area for the title bar, and none of it off the screen.
    EXPECT_GE(client->X, 0);
    EXPECT_GT(client->Y, 0) << "the title bar is off the top of the screen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallScreens,
    ::testing::Values(SmallScreenCase{"Screen640x480", {640, 480}, false},
                      SmallScreenCase{"Screen400x300", {400, 300}, false},
                      SmallScreenCase{"Screen640x480WithWindowManager", {640, 480}, true},
                      SmallScreenCase{"Screen400x300WithWindowManager", {400, 300}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayTest, OpensCentredOnTheScreenDisplayNames) {
  const platform::Size second{800, 600};
  StartServer({.Screens = {{}, {.Width = second.Width, .Height = second.Height}}});
  StartOnX(Server->ScreenName(1));
  if (HasFatalFailure()) return;
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client);
  const platform::Size size = Form->ClientSize();
  EXPECT_EQ(client->X, (second.Width - size.Width) / 2);
  EXPECT_EQ(client->Y, (second.Height - size.Height) / 2);
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForShot(FormWindow, expected);
  EXPECT_TRUE(got == expected) << Mismatch(got, expected);
}

// The keypad's 4, 8, 6 and 2 are arrows while NumLock is off and digits, which move nothing,
// while it is on.
TEST_F(DisplayTest, KeypadArrowsMoveTheSpriteOnlyWithNumLockOff) {
  StartServer();
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForShot(FormWindow, first) == first);
  ASSERT_TRUE(X().FocusWindow(FormWindow));
  X().KeyDown("KP_Right");
  std::this_thread::sleep_for(HoldTime);
  X().KeyUp("KP_Right");
  std::this_thread::sleep_for(SettleTime);
  const platform::Image moved = *X().Screenshot(FormWindow);
  EXPECT_FALSE(moved == first) << "KP_Right with NumLock off did not move the sprite";

  X().PressChord("Num_Lock");
  const platform::Image before = *X().Screenshot(FormWindow);
  X().KeyDown("KP_6");
  std::this_thread::sleep_for(HoldTime);
  X().KeyUp("KP_6");
  std::this_thread::sleep_for(SettleTime);
  const platform::Image after = *X().Screenshot(FormWindow);
  EXPECT_TRUE(after == before) << "keypad 6 with NumLock on moved the sprite";
  X().PressChord("Num_Lock");
}

// Native Wayland: a weston nested in the tests' Xvfb, no DISPLAY for the program. The
// compositor places the window, so it is found in weston's output by its pixels.
class Wayland : public DisplayTest {
 protected:
  // The desktop shell places the window away from the output's corner, where weston keeps its
  // pointer until it moves (the kiosk shell would put the window under it).
  void StartWeston(harness::WestonOptions options = {}) {
    options.Shell = "desktop-shell.so";
    StartServer({.Screens = {{.Width = 1600, .Height = 1400}}});
    Weston = std::make_unique<harness::NestedWeston>(Server->DisplayName(), options);
    const std::optional<WindowId> output =
        X().FindWindow("Weston Compositor - screen0", WindowTimeout);
    ASSERT_TRUE(output) << "weston's output window did not appear; weston says:\n" << Weston->Log();
    Output = *output;
    // weston gives its keyboard to the client it maps while its own window has the focus.
    ASSERT_TRUE(X().FocusWindow(Output));
    ParkPointer();
  }

  // weston draws its pointer into the output, over whatever lies under it; it is sent off
  // towards the output's far corner, away from where the window's frame is looked for.
  void ParkPointer() {
    const std::optional<platform::Rect> output = X().ClientGeometry(Output);
    if (output) X().MovePointer({output->Right() - 4, output->Bottom() - 4});
  }

  void StartProgram(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment = Weston->ClientEnvironment();
    environment.push_back(WaylandLeakSuppressions);
    environment.insert(environment.end(), extra.begin(), extra.end());
    App = std::make_unique<Program>(std::nullopt, environment);
  }

  // Where the window's client area shows `expected` in weston's output, looked for until the
  // time is up.
  std::optional<platform::Point> FindFrame(const platform::Image& expected) {
    const auto deadline = Clock::now() + ScreenTimeout;
    for (;;) {
      if (std::optional<platform::Image> shot = X().Screenshot(Output)) {
        if (auto at = Locate(*shot, expected)) return at;
        Last = std::move(*shot);
      }
      if (Clock::now() >= deadline || !App->Running()) return std::nullopt;
      std::this_thread::sleep_for(milliseconds{20});
    }
  }

  WindowId Output = 0;
  platform::Image Last;
};

TEST_F(Wayland, ShowsTheExactFrameAndTakesKeysAndTab) {
  StartWeston();
  if (HasFatalFailure()) return;
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  const std::optional<platform::Point> at = FindFrame(first);
  ASSERT_TRUE(at) << "the first frame did not appear in weston's output; the program is "
                  << DescribeStatus(App->WaitForExit(milliseconds{0})) << ", stderr:\n"
                  << App->Stderr() << Mismatch(Last, first);
  const platform::Rect area{at->X, at->Y, first.Width(), first.Height()};

  const std::optional<int32_t> column = ColumnAfterRight(Output, {}, 1, area);
  ASSERT_TRUE(column) << "expected the sprite to have moved right";

  // Tab gives the focus to the sprite panel; the arrows then move nothing.
  X().PressChord("Tab");
  Form->SetFocus(Form->PictureMain);
  const platform::Image tabbed = ExpectedFrame(*column, scene::StartY);
  ASSERT_TRUE(FindFrame(tabbed) == at) << "expected the focus on the sprite panel";
  X().KeyDown("Right");
  std::this_thread::sleep_for(HoldTime);
  X().KeyUp("Right");
  std::this_thread::sleep_for(SettleTime);
  EXPECT_TRUE(FindFrame(tabbed) == at) << "the arrows moved the sprite without the floor's focus";

  // A compositor's request to close (the session ending) ends the program with status 0.
  App->Signal(SIGTERM);
  EXPECT_EQ(App->WaitForExit(ExitTimeout), 0) << App->Stderr();
  EXPECT_EQ(App->Stderr(), "");
}

TEST_F(Wayland, ScaleTwoOutputShowsWholeBlocks) {
  StartWeston({.Output = {760, 660}, .ExtraArguments = {"--scale=2"}});
  if (HasFatalFailure()) return;
  StartProgram();
  const platform::Image expected = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, 2);
  EXPECT_TRUE(FindFrame(expected))
      << "expected the frame in 2 x 2 blocks; the program is "
      << DescribeStatus(App->WaitForExit(milliseconds{0})) << ", stderr:\n"
      << App->Stderr() << Mismatch(Last, expected);
}

TEST_F(Wayland, RunsSilentlyWithoutDecorationPlugins) {
  StartWeston();
  if (HasFatalFailure()) return;
  harness::RuntimeDirectory empty("masked-sprite-no-plugins");
  StartProgram({"LIBDECOR_PLUGIN_DIR=" + empty.Path().string()});
  EXPECT_TRUE(FindFrame(ExpectedFrame(scene::StartX, scene::StartY)))
      << "the program is " << DescribeStatus(App->WaitForExit(milliseconds{0}));
  EXPECT_EQ(App->Stderr(), "") << "expected nothing on stderr";
}

TEST_F(Wayland, ChosenWithTheVideoDriverWhenBothDisplaysAreAnnounced) {
  StartWeston();
  if (HasFatalFailure()) return;
  App = std::make_unique<Program>(Server->DisplayName(), [&] {
    std::vector<std::string> environment = Weston->ClientEnvironment();
    environment.push_back("SDL_VIDEODRIVER=wayland");
    environment.push_back(WaylandLeakSuppressions);
    return environment;
  }());
  EXPECT_TRUE(FindFrame(ExpectedFrame(scene::StartX, scene::StartY)));
  // On the X server itself there is no window of the program's.
  EXPECT_FALSE(X().FindWindow(Form->Caption(), milliseconds{0}));
}

// Every way out gives one line of the program's own on stderr and the status of an error.
void ExpectOneLine(Program& app, const std::string& expected) {
  const std::optional<int> status = app.WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  EXPECT_EQ(app.Stderr(), "masked-sprite: " + expected + "\n");
}

// An 8-bit Xvfb screen offers indexed visuals and 3-3-2 ones with red in the low bits, for
// none of which SDL 3 has a pixel format (it crashes inside SDL_Init there): the program says
// so in one line before SDL starts, and shows no box on that screen.
TEST_F(DisplayTest, AnEightBitScreenEndsWithOneLine) {
  StartServer({.Screens = {{.Depth = 8}}});
  App = std::make_unique<Program>(Server->DisplayName());
  ExpectOneLine(*App, "cannot open the window: the X screen " + Server->DisplayName() +
                          " has 8-bit colours in no layout SDL 3 can draw in");
  EXPECT_FALSE(X().FindWindow(Form->Caption(), milliseconds{0}));
}

TEST_F(DisplayTest, AWindowDestroyedByAnotherProgramEndsItWithOneLine) {
  StartServer();
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForShot(FormWindow, first) == first);
  X().DestroyWindow(FormWindow);
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = App->Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: the window was closed by another program"))
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(DisplayTest, TheXServerGoingAwayEndsItWithOneLine) {
  StartServer();
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const std::string display = Server->DisplayName();
  ASSERT_TRUE(X().FocusWindow(FormWindow));
  X().KeyDown("Right");
  std::this_thread::sleep_for(milliseconds{50});
  Server.reset();
  ExpectOneLine(*App, "the connection to the display " + display + " was lost");
}

TEST_F(DisplayTest, AWaylandDisplayWithoutRuntimeDirectoryGivesOneLine) {
  Program app(std::nullopt, {"WAYLAND_DISPLAY=wayland-0"});
  ExpectOneLine(app,
                "cannot open the window: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not, so "
                "the Wayland display cannot be reached");
}

// A logout ends the program at once even while its error box waits for OK.
class ErrorBox : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(ErrorBox, EndsOnASignalWithTheErrorsStatus) {
  StartServer();
  App = std::make_unique<Program>(Server->DisplayName(), std::vector<std::string>{},
                                  std::vector<std::string>{}, MASKED_SPRITE_DAMAGED_PROGRAM);
  const std::optional<WindowId> box = X().FindWindow("masked-sprite", WindowTimeout);
  ASSERT_TRUE(box) << "expected the error box; the program is "
                   << DescribeStatus(App->WaitForExit(milliseconds{0})) << ", stderr:\n"
                   << App->Stderr();
  App->Signal(GetParam());
  const std::optional<int> status = App->WaitForExit(milliseconds{2000});
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = App->Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: floor.jpg: damaged JPEG data")) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Signals, ErrorBox, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

}  // namespace
}  // namespace e2e
