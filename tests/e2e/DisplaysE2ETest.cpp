// The real program on the displays Linux desktops have: X screens of every depth, HiDPI, small
// and two-screen setups, native Wayland, and the one line it says when the display fails it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/NestedDisplayFixture.h"
#include "e2e/ProgramFixture.h"
#include "harness/NestedWeston.h"
#include "harness/RuntimeDirectory.h"
#include "harness/WindowManager.h"
#include "harness/XServer.h"
#include "platform/core/SquareIcons.h"
#include "support/ImageDifference.h"

// Xlib comes last: its macros (None, Status, Bool) would rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

using harness::DescribeStatus;
using harness::ExitTimeout;
using harness::ScreenTimeout;
using harness::WindowTimeout;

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

using testing_support::Locate;

// A program on a display of the test's own, and the headless window that says what it should
// show.
class DisplayTest : public harness::WindowFixture {
 protected:
  // Starts the program on `display` with `environment` added and finds its window.
  void StartOnX(const std::string& display, const std::vector<std::string>& environment = {}) {
    harness::Launch launch = Native(environment);
    launch.Display = display;
    StartForm(launch);
  }

  // The sprite's column after Right was held a moment, found among the frames it can show.
  std::optional<int32_t> ColumnAfterRight(WindowId window, ChannelLevels levels, int32_t scale,
                                          const std::optional<platform::Rect>& area = {}) {
    HoldKey("Right");
    const platform::Image seen = Shot(area, window);
    for (int32_t x = scene::StartX + Step; x <= scene::StartX + 100 * Step; x += Step) {
      const platform::Image expected = AsShown(ExpectedFrame(x, scene::StartY), levels, scale);
      if (seen == expected) return x;
    }
    Mismatch(seen, AsShown(ExpectedFrame(scene::StartX, scene::StartY), levels, scale));
    return std::nullopt;
  }
};

// Every X visual: the exact colours where the screen holds them, the nearest ones where it
// has fewer levels, and never an error box; the arrow keys move the sprite on each.
struct ScreenCase {
  const char* Name;
  int Depth;
  ChannelLevels Levels;
  // Further Xvfb arguments: the default visual's class.
  std::vector<std::string> Arguments = {};
  friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.Name; }
};

class XScreens : public DisplayTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(XScreens, ShowTheFirstFrameAndMoveTheSprite) {
  StartServer({.Screens = {{.Depth = GetParam().Depth}}, .ExtraArguments = GetParam().Arguments});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image expected =
      AsShown(ExpectedFrame(scene::StartX, scene::StartY), GetParam().Levels, 1);
  const platform::Image got = WaitForScreen(expected);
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
                      // Each channel through the window's colormap (Xvfb's class 5).
                      ScreenCase{"Depth24DirectColor", 24, {255, 255, 255}, {"-cc", "5"}},
                      // 10 bits a channel: every 8-bit colour survives exactly.
                      ScreenCase{"Depth30", 30, {1023, 1023, 1023}},
                      ScreenCase{"Depth16", 16, {31, 63, 31}}),
    [](const auto& info) { return std::string(info.param.Name); });

// HiDPI: the desktop's scale rounded half up, lowered until the window with its frame fits the
// screen, enlarges the window, and every pixel of the frame is an exact block; clicks land on
// the panel under them. Malformed settings count as 1.
struct ScaleCase {
  const char* Name;
  std::vector<std::string> Resources;
  std::vector<std::string> Environment;
  int32_t Scale;
  platform::Size Screen{1600, 1200};
  friend void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.Name; }
};

class DesktopScale : public DisplayTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DesktopScale, EnlargesTheWindowInWholeBlocks) {
  StartServer({.Screens = {{.Width = GetParam().Screen.Width, .Height = GetParam().Screen.Height}},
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
  const platform::Image got = WaitForScreen(expected);
  ASSERT_TRUE(got == expected) << Mismatch(got, expected);

  // A click in the middle of the mask panel, in device pixels, gives it the focus.
  const platform::Rect mask = Form->PictureMirror.OuterRect();
  ClickProgram({(mask.X + mask.Width / 2) * k, (mask.Y + mask.Height / 2) * k});
  Form->SetFocus(Form->PictureMirror);
  const platform::Image focused = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, k);
  const platform::Image after = WaitForScreen(focused);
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
                      ScaleCase{"GdkScaleOverXftDpi", {"Xft.dpi: 192"}, {"GDK_SCALE=1"}, 1},
                      // GTK takes whole numbers only.
                      ScaleCase{"GdkScaleIsWhole", {}, {"GDK_SCALE=1.5"}, 1},
                      // 1064 x 1022 and a title bar do not fit 768 rows.
                      ScaleCase{"XftDpi192OnA1366x768Screen", {"Xft.dpi: 192"}, {}, 1, {1366, 768}},
                      // 8 is lowered until it fits.
                      ScaleCase{"XftDpi768", {"Xft.dpi: 768"}, {}, 2},
                      ScaleCase{"XftDpiHuge", {"Xft.dpi: 1e9"}, {}, 1},
                      ScaleCase{"XftDpiInfinite", {"Xft.dpi: inf"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayTest, ArrowKeysMoveTheSpriteAtScaleTwo) {
  StartServer({.Screens = {{.Width = 1600, .Height = 1200}}, .Resources = {"Xft.dpi: 192"}});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image expected = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, 2);
  ASSERT_TRUE(WaitForScreen(expected) == expected);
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
  std::this_thread::sleep_for(harness::FramingTime);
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

// How far above the client area the title bar is looked for, and how far up from the bottom of
// the screen the task bar.
constexpr int32_t TitleBarSearchRows = 40;
constexpr int32_t TaskBarSearchRows = 40;

// IceWM takes the icon that follows the first frame: the sprite shows in the window's title bar
// and in its task bar button, in the icon's exact colour where it is opaque.
TEST_F(DisplayTest, IceWmShowsTheIconInTheTitleBarAndTheTaskBar) {
  StartServer({});
  const harness::WindowManager manager(*Server, harness::WindowManagerKind::IceWm);
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForScreen(first) == first);
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client);
  Display* display = X().Native();
  const WindowId root = DefaultRootWindow(display);
  const int32_t screenHeight = DisplayHeight(display, DefaultScreen(display));
  // The title bar is above the client area, the task bar along the bottom of the screen, below
  // the window.
  const platform::Rect titleBar{client->X, std::max(0, client->Y - TitleBarSearchRows),
                                client->Width, std::min(client->Y, TitleBarSearchRows)};
  const platform::Rect taskBar{0, screenHeight - TaskBarSearchRows,
                               DisplayWidth(display, DefaultScreen(display)), TaskBarSearchRows};
  ASSERT_GT(taskBar.Y, client->Y + client->Height) << "the window covers the task bar";
  const auto shows = [&](const platform::Rect& area) {
    const std::optional<platform::Image> shot = X().Screenshot(root, area);
    if (!shot) return false;
    for (int32_t y = 0; y < shot->Height(); ++y) {
      for (int32_t x = 0; x < shot->Width(); ++x) {
        if (shot->At(x, y) == scene::testing_support::SpriteColor) return true;
      }
    }
    return false;
  };
  harness::PollUntil(ScreenTimeout, [&] { return shows(titleBar) && shows(taskBar); });
  EXPECT_TRUE(shows(titleBar)) << "no icon in the title bar; the screen is "
                               << Keep(*X().Screenshot(root), "screen");
  EXPECT_TRUE(shows(taskBar)) << "no icon in the task bar; the screen is "
                              << Keep(*X().Screenshot(root), "screen");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallScreens,
    ::testing::Values(SmallScreenCase{"Screen640x480", {640, 480}, false},
                      SmallScreenCase{"Screen400x300", {400, 300}, false},
                      SmallScreenCase{"Screen640x480WithWindowManager", {640, 480}, true},
                      SmallScreenCase{"Screen400x300WithWindowManager", {400, 300}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A click on a panel of a window that lacks the focus moves the focus to that panel: openbox gives
// the window the focus as the button goes down and passes the press on, which SDL drops by
// default when it comes with the focus.
TEST_F(DisplayTest, AClickThatActivatesTheWindowFocusesThePanelUnderIt) {
  StartServer();
  harness::WindowManager manager(*Server);
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(harness::FramingTime);
  const WindowId other = X().CreateWindow({0, 0, 100, 50});
  ASSERT_TRUE(X().FocusWindow(other)) << "expected the test's window to take the focus";
  std::this_thread::sleep_for(harness::FramingTime);
  const platform::Rect mask = Form->PictureMirror.OuterRect();
  ClickProgram({mask.X + mask.Width / 2, mask.Y + mask.Height / 2});
  Form->SetFocus(Form->PictureMirror);
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << "expected the click to focus the mask panel: "
                               << Mismatch(got, expected);
}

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
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << Mismatch(got, expected);
}

// The keypad's 4, 8, 6 and 2 are arrows while NumLock is off and digits, which move nothing,
// while it is on.
TEST_F(DisplayTest, KeypadArrowsMoveTheSpriteOnlyWithNumLockOff) {
  StartServer();
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForScreen(first) == first);
  ASSERT_TRUE(X().FocusWindow(FormWindow));
  HoldKey("KP_Right");
  const platform::Image moved = Shot();
  EXPECT_FALSE(moved == first) << "KP_Right with NumLock off did not move the sprite";

  X().PressChord("Num_Lock");
  const platform::Image before = Shot();
  HoldKey("KP_6");
  const platform::Image after = Shot();
  EXPECT_TRUE(after == before) << "keypad 6 with NumLock on moved the sprite";
  X().PressChord("Num_Lock");
}

// Native Wayland: a weston nested in the tests' Xvfb (the fixture's StartWeston, whose desktop
// shell places the window away from the output's corner where weston keeps its pointer), no
// DISPLAY for the program. The compositor places the window, so it is found in weston's output
// by its pixels.
class Wayland : public DisplayTest {
 protected:
  void StartProgram(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment{WaylandLeakSuppressions};
    environment.insert(environment.end(), extra.begin(), extra.end());
    StartOnCompositor(Native(environment));
  }
};

TEST_F(Wayland, ShowsTheExactFrameAndTakesKeysAndTab) {
  StartWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  const std::optional<platform::Point> at = FindFrame(first);
  ASSERT_TRUE(at) << "the first frame did not appear in weston's output; the program is "
                  << App->Describe() << Mismatch(Last, first);
  const platform::Rect area{at->X, at->Y, first.Width(), first.Height()};

  const std::optional<int32_t> column = ColumnAfterRight(Output, {}, 1, area);
  ASSERT_TRUE(column) << "expected the sprite to have moved right";

  // Tab gives the focus to the sprite panel; the arrows then move nothing.
  X().PressChord("Tab");
  Form->SetFocus(Form->PictureMain);
  const platform::Image tabbed = ExpectedFrame(*column, scene::StartY);
  ASSERT_TRUE(FindFrame(tabbed) == at) << "expected the focus on the sprite panel";
  HoldKey("Right");
  EXPECT_TRUE(FindFrame(tabbed) == at) << "the arrows moved the sprite without the floor's focus";

  // A compositor's request to close (the session ending) ends the program with status 0.
  App->Signal(SIGTERM);
  EXPECT_EQ(App->WaitForExit(ExitTimeout), 0) << App->Stderr();
  EXPECT_EQ(App->Stderr(), "");
}

TEST_F(Wayland, ScaleTwoOutputShowsWholeBlocks) {
  StartWeston({.Output = {760, 660}, .ExtraArguments = {"--scale=2"}});
  if (IsSkipped() || HasFatalFailure()) return;
  StartProgram();
  const platform::Image expected = AsShown(ExpectedFrame(scene::StartX, scene::StartY), {}, 2);
  EXPECT_TRUE(FindFrame(expected)) << "expected the frame in 2 x 2 blocks; the program is "
                                   << App->Describe() << Mismatch(Last, expected);
}

TEST_F(Wayland, RunsSilentlyWithoutDecorationPlugins) {
  StartWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  harness::RuntimeDirectory empty("masked-sprite-no-plugins");
  StartProgram({"LIBDECOR_PLUGIN_DIR=" + empty.Path().string()});
  EXPECT_TRUE(FindFrame(ExpectedFrame(scene::StartX, scene::StartY)))
      << "the program is " << App->Describe();
  EXPECT_EQ(App->Stderr(), "") << "expected nothing on stderr";
}

TEST_F(Wayland, ChosenWithTheVideoDriverWhenBothDisplaysAreAnnounced) {
  StartWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  Start(Native(CompositorClient({"SDL_VIDEODRIVER=wayland", WaylandLeakSuppressions})));
  EXPECT_TRUE(FindFrame(ExpectedFrame(scene::StartX, scene::StartY)));
  // On the X server itself there is no window of the program's.
  EXPECT_FALSE(X().FindWindow(Form->Caption(), milliseconds{0}));
}

TEST_F(Wayland, LeftToX11WithTheVideoDriverWhenBothDisplaysAreAnnounced) {
  StartWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  StartOnX(Server->DisplayName(), CompositorClient({"SDL_VIDEODRIVER=x11"}));
  if (HasFatalFailure()) return;
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << Mismatch(got, expected);
}

// Where WAYLAND_DISPLAY names a socket that cannot be connected to, the program opens on the X
// display that is announced as well, and says nothing about the Wayland one.
enum class DeadSocket { Missing, Refusing };

class UnreachableWayland : public DisplayTest, public ::testing::WithParamInterface<DeadSocket> {};

TEST_P(UnreachableWayland, OpensOnX11WithNothingSaid) {
  StartServer();
  harness::RuntimeDirectory runtime("masked-sprite-dead-wayland");
  constexpr const char* Name = "wayland-dead";
  if (GetParam() == DeadSocket::Refusing) {
    // A socket bound and closed: its file stays, and a connection is refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime.Path() / Name).string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  StartOnX(Server->DisplayName(),
           {runtime.Variable(), std::string("WAYLAND_DISPLAY=") + Name, WaylandLeakSuppressions});
  if (HasFatalFailure()) return;
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << Mismatch(got, expected);
  EXPECT_EQ(App->Stderr(), "") << "expected nothing on stderr";
}

INSTANTIATE_TEST_SUITE_P(WaylandFirst, UnreachableWayland,
                         ::testing::Values(DeadSocket::Missing, DeadSocket::Refusing),
                         [](const auto& info) {
                           return info.param == DeadSocket::Missing ? "MissingSocket"
                                                                    : "RefusingSocket";
                         });

// Every way out gives one line of the program's own on stderr and the status of an error.
void ExpectOneLine(harness::Program& app, const std::string& expected) {
  const std::optional<int> status = app.WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  EXPECT_EQ(app.Stderr(), "masked-sprite: " + expected + "\n");
}

// An 8-bit Xvfb screen offers indexed visuals and 3-3-2 ones with red in the low bits, for
// none of which SDL 3 has a pixel format (it crashes inside SDL_Init there): the program says
// so in one line before SDL starts, and shows no box on that screen.
TEST_F(DisplayTest, AnEightBitScreenEndsWithOneLine) {
  StartServer({.Screens = {{.Depth = 8}}});
  harness::Launch launch = Native();
  launch.Display = Server->DisplayName();
  Start(launch);
  ExpectOneLine(*App, "cannot open the window: the X screen " + Server->DisplayName() +
                          " has 8-bit colours in no layout SDL 3 can draw in");
  EXPECT_FALSE(X().FindWindow(Form->Caption(), milliseconds{0}));
}

TEST_F(DisplayTest, AWindowDestroyedByAnotherProgramEndsItWithOneLine) {
  StartServer();
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(WaitForScreen(first) == first);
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
  harness::Program app(Native({"WAYLAND_DISPLAY=wayland-0"}));
  ExpectOneLine(app,
                "cannot open the window: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not, so "
                "the Wayland display cannot be reached");
}

// A logout ends the program at once even while its error box waits for OK.
class ErrorBox : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(ErrorBox, EndsOnASignalWithTheErrorsStatus) {
  StartServer();
  Start(Native({}, MASKED_SPRITE_DAMAGED_PROGRAM));
  ASSERT_NE(FindWindow("masked-sprite"), 0u) << "expected the error box";
  App->Signal(GetParam());
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = App->Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: floor.jpg: damaged JPEG data")) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Signals, ErrorBox, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

// Window managers choose the icon size they show from _NET_WM_ICON (IceWM ignores, and KWin
// squeezes, an icon that is not square): every size, each square and not empty. The icon
// follows the first frame, written in pieces, so the test waits for all of it.
TEST_F(DisplayTest, NetWmIconHoldsSquareIconsOfEverySize) {
  StartServer({});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  size_t whole = 0;
  for (const int32_t side : platform::WindowIconSizes)
    whole += 2 + static_cast<size_t>(side) * side;
  Display* display = X().Native();
  const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
  std::vector<long> values;
  const auto deadline = std::chrono::steady_clock::now() + harness::ScreenTimeout;
  while (values.size() < whole && std::chrono::steady_clock::now() < deadline) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, FormWindow, netWmIcon, 0, 1 << 24, False, XA_CARDINAL,
                                 &type, &format, &count, &left, &data),
              Success);
    // Xlib hands 32-bit properties back as longs.
    if (data != nullptr) {
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
      XFree(data);
    }
    if (values.size() < whole) std::this_thread::sleep_for(harness::PollInterval);
  }
  ASSERT_FALSE(values.empty()) << "the window has no _NET_WM_ICON";
  std::vector<int32_t> sides;
  size_t at = 0;
  while (at + 2 <= values.size()) {
    const long width = values[at], height = values[at + 1];
    EXPECT_EQ(width, height) << "an icon of " << width << " x " << height;
    ASSERT_LE(at + 2 + static_cast<size_t>(width * height), values.size()) << "a cut icon";
    const auto first = values.begin() + static_cast<ptrdiff_t>(at + 2);
    EXPECT_TRUE(
        std::any_of(first, first + width * height, [](long pixel) { return (pixel >> 24) != 0; }))
        << "the " << width << " x " << height << " icon is transparent throughout";
    sides.push_back(static_cast<int32_t>(width));
    at += 2 + static_cast<size_t>(width * height);
  }
  EXPECT_EQ(at, values.size());
  EXPECT_EQ(sides, std::vector<int32_t>(platform::WindowIconSizes.begin(),
                                        platform::WindowIconSizes.end()));
}

// Desktops find the desktop entry, and with it the theme's icons, by the window's class, which
// the entry's StartupWMClass names: the app id, with the command's name as the instance.
TEST_F(DisplayTest, WindowClassIsTheAppId) {
  StartServer({});
  StartOnX(Server->DisplayName());
  if (HasFatalFailure()) return;
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(X().Native(), FormWindow, &hint), 0) << "the window has no WM_CLASS";
  const std::string name = hint.res_name != nullptr ? hint.res_name : "";
  const std::string windowClass = hint.res_class != nullptr ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(name, "masked-sprite");
  EXPECT_EQ(windowClass, MASKED_SPRITE_APP_ID);
}

}  // namespace
}  // namespace e2e
