// The real program on the Wayland desktops users have, nested in the tests' Xvfb: sway, cage and
// kwin, a virtual keyboard, fractional and changing scales, and its memory against X11.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

#include "e2e/NestedDisplayFixture.h"
#include "support/Prerequisite.h"

namespace e2e {
namespace {

using harness::CompositorKind;
using harness::ExitTimeout;
using harness::SettleTime;
using std::chrono::milliseconds;

constexpr int32_t Step = scene::StepPixels;
// Large enough for the window at scale 2 with sway's title bar, and for the pointer to be
// parked away from it.
constexpr platform::Size OutputSize{1400, 1300};
constexpr int VirtualKeyboardLaunches = 10;
// Held past the compositor's key repeat delay (sway's is 600 ms), so that the program repeats
// keys of the virtual keyboard's keymap, which goes when wtype ends.
constexpr const char* HoldMilliseconds = "800";

class Sway : public NestedDisplayFixture {
 protected:
  // sway at scale 1, the program on it and its first frame found in the output.
  void StartAtScaleOne() {
    StartCompositor({.Kind = CompositorKind::Sway, .Output = OutputSize, .Scale = 1});
    if (IsSkipped() || HasFatalFailure()) return;
    StartProgram();
    const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
    const std::optional<platform::Point> at = FindFrame(first);
    ASSERT_TRUE(at) << "the first frame did not appear in sway's output; " << ProgramState()
                    << Mismatch(first);
    Frame = {at->X, at->Y, first.Width(), first.Height()};
    // sway gives a new window the keyboard once it has mapped it, which a loaded machine (a
    // sanitizer build) can show after the first frame: the keys go to it from here on.
    const harness::CommandResult focus =
        Compositor->SwayMessage({"[app_id=" MASKED_SPRITE_APP_ID "] focus"});
    ASSERT_EQ(focus.ExitStatus, 0) << focus.Output;
    SendKeymapFirst();
  }

  // The sprite's column after Right was held a moment, found among the frames it can show.
  std::optional<int32_t> ColumnAfterRight() {
    X().KeyDown("Right");
    std::this_thread::sleep_for(harness::HoldTime);
    X().KeyUp("Right");
    std::this_thread::sleep_for(SettleTime);
    const std::optional<platform::Image> shot = OutputShot();
    if (!shot) return std::nullopt;
    const platform::Image seen = testing_support::Crop(*shot, Frame);
    for (int32_t x = scene::StartX + Step; x <= scene::StartX + 100 * Step; x += Step) {
      if (seen == ExpectedFrame(x, scene::StartY)) return x;
    }
    Last = seen;
    return std::nullopt;
  }

  platform::Rect Frame;
};

TEST_F(Sway, ShowsTheExactFirstFrameAtScaleOne) {
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(App->Stderr(), "") << "expected nothing on stderr";
}

TEST_F(Sway, ArrowKeysMoveTheSprite) {
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_TRUE(ColumnAfterRight()) << "expected the sprite to have moved right by whole steps"
                                  << Mismatch(Last);
}

TEST_F(Sway, TabMovesTheFocusSoThatTheArrowsMoveNothing) {
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  X().PressChord("Tab");
  Form->SetFocus(Form->PictureMain);
  const platform::Image tabbed = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_EQ(FindFrame(tabbed), (platform::Point{Frame.X, Frame.Y}))
      << "expected the focus on the sprite panel" << Mismatch(tabbed);
  X().KeyDown("Right");
  std::this_thread::sleep_for(harness::HoldTime);
  X().KeyUp("Right");
  std::this_thread::sleep_for(SettleTime);
  EXPECT_EQ(FindFrame(tabbed, milliseconds{0}), (platform::Point{Frame.X, Frame.Y}))
      << "the arrows moved the sprite without the floor's focus" << Mismatch(tabbed);
}

TEST_F(Sway, ClosingTheWindowEndsItWithStatusZero) {
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  const harness::CommandResult kill =
      Compositor->SwayMessage({"[app_id=" MASKED_SPRITE_APP_ID "] kill"});
  ASSERT_EQ(kill.ExitStatus, 0) << kill.Output;
  EXPECT_EQ(App->WaitForExit(ExitTimeout), 0) << ProgramState();
  EXPECT_EQ(App->Stderr(), "");
}

// wtype's virtual keyboard sends a keymap of its own for each run, and takes it away when it
// ends. The crash this guards against (SDL 2.26's keyboard code on such a keymap) came in some
// launches and not in others, so the program is started ten times, and each time two keys held
// through the virtual keyboard must move the sprite and never end the program.
class VirtualKeyboard : public Sway {};

TEST_F(VirtualKeyboard, HoldingTwoKeysInTenLaunchesNeverCrashes) {
  if (!std::filesystem::exists("/usr/bin/wtype"))
    MISSING_PREREQUISITE() << "wtype is not installed";
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::vector<std::string> environment =
      harness::CleanEnvironment(Compositor->ClientEnvironment());
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  for (int launch = 0; launch < VirtualKeyboardLaunches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1));
    if (launch > 0) {
      StartProgram();
      ASSERT_TRUE(FindFrame(first)) << ProgramState() << Mismatch(first);
    }
    const harness::CommandResult typed = harness::RunCommand(
        {"wtype", "-P", "Right", "-P", "Down", "-s", HoldMilliseconds, "-p", "Down", "-p", "Right"},
        environment, harness::ToolTimeout);
    ASSERT_EQ(typed.ExitStatus, 0) << typed.Output;
    // Let the program take the keys and the keyboard's going before it is looked at.
    std::this_thread::sleep_for(SettleTime);
    ASSERT_TRUE(App->Running()) << ProgramState();
    EXPECT_FALSE(FindFrame(first, milliseconds{0})) << "expected the keys to have moved the sprite";
    const harness::CommandResult kill =
        Compositor->SwayMessage({"[app_id=" MASKED_SPRITE_APP_ID "] kill"});
    ASSERT_EQ(kill.ExitStatus, 0) << kill.Output;
    ASSERT_EQ(App->WaitForExit(ExitTimeout), 0) << ProgramState();
  }
}

// cage started with its defaults maximises the one window it shows.
class Cage : public NestedDisplayFixture {};

TEST_F(Cage, WithItsDefaultOptionsShowsTheWindow) {
  StartCompositor({.Kind = CompositorKind::Cage});
  if (IsSkipped() || HasFatalFailure()) return;
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  EXPECT_TRUE(FindFrame(first)) << "the first frame did not appear in cage's output; "
                                << ProgramState() << Mismatch(first);
}

// A window that draws through shared memory needs no GL stack on Wayland.
// Resident memory on Wayland against X11. No GL library is loaded for a window that never
// draws with GL (with one, 80 MiB on weston). Where the compositor draws the title bar (sway),
// the program is within 3/2 of its X11 size (14.9 against 11.6 MiB); where the client must draw
// it (weston), libdecor's cairo plugin and what it loads (glib, pango, cairo, fontconfig and the
// fonts: about 12 MiB) come on top, within 2.4 times (24.1 to 25.8 against 11.6 to 11.8 MiB: 2.2
// while X11 windows kept SDL's framebuffer beside the frame, a megabyte that the Wayland window's
// own buffers, which the compositor reads, still take).
struct MemoryCase {
  const char* Name;
  std::optional<CompositorKind> Kind;  // weston when none
  // The bound, as a fraction of the resident size on X11.
  int32_t Numerator;
  int32_t Denominator;
  friend void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.Name; }
};

class Memory : public NestedDisplayFixture, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(Memory, OnWaylandWithinItsBoundOfTheResidentSizeOnX11) {
#ifdef MASKED_SPRITE_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory says nothing about the program's";
#endif
  if (GetParam().Kind) {
    StartCompositor({.Kind = *GetParam().Kind, .Output = OutputSize, .Scale = 1});
  } else {
    StartWeston();
  }
  if (IsSkipped() || HasFatalFailure()) return;
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  ASSERT_TRUE(FindFrame(first)) << ProgramState() << Mismatch(first);
  const std::optional<long> wayland = ResidentKiB(App->Pid());
  ASSERT_TRUE(wayland);
  constexpr int Shown = 15;
  const std::string waylandMappings = LargestMappings(App->Pid(), Shown);

  harness::XServer x11;
  harness::Program onX(ProgramOn(x11.DisplayName()));
  const std::optional<harness::WindowId> window =
      x11.X().FindWindow(Form->Caption(), harness::WindowTimeout);
  ASSERT_TRUE(window) << "no window on X11; stderr:\n" << onX.Stderr();
  harness::PollUntil(harness::ScreenTimeout, [&] { return x11.X().Screenshot(*window) == first; });
  const std::optional<long> x = ResidentKiB(onX.Pid());
  ASSERT_TRUE(x);
  const std::string x11Mappings = LargestMappings(onX.Pid(), Shown);
  RecordProperty("ResidentKiBWayland", std::to_string(*wayland));
  RecordProperty("ResidentKiBX11", std::to_string(*x));
  RecordProperty("LargestOnWayland", waylandMappings);
  RecordProperty("LargestOnX11", x11Mappings);
  EXPECT_LE(*wayland * GetParam().Denominator, *x * GetParam().Numerator)
      << "resident on Wayland " << *wayland << " KiB, on X11 " << *x
      << " KiB; the largest parts on Wayland (KiB):\n"
      << waylandMappings << "and on X11:\n"
      << x11Mappings;
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, Memory,
    ::testing::Values(MemoryCase{"SwayDrawsTheTitleBar", CompositorKind::Sway, 3, 2},
                      MemoryCase{"WestonWithLibdecorsTitleBar", std::nullopt, 12, 5}),
    [](const auto& info) { return std::string(info.param.Name); });

// Fractional and whole desktop scales: s rounded half up gives k, and every program pixel is a
// k x k block of the output's pixels, with nothing of the window left unpainted and clicks on
// the panel under them.
struct ScaleCase {
  const char* Name;
  CompositorKind Kind;
  double Scale;
  friend void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.Name; }
};

int32_t BlockOf(double scale) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::floor(scale + 0.5)));
}

class DesktopScales : public NestedDisplayFixture, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  void StartScaled() {
    StartCompositor({.Kind = GetParam().Kind, .Output = OutputSize, .Scale = GetParam().Scale});
    if (IsSkipped() || HasFatalFailure()) return;
    ParkPointer();
    StartProgram();
  }

  // Starts the program scaled and finds its first frame in whole blocks; nothing (and a failure)
  // when the frame is not there.
  std::optional<platform::Point> StartWithFirstFrame() {
    StartScaled();
    if (IsSkipped() || HasFatalFailure()) return std::nullopt;
    const platform::Image first = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), Block());
    const std::optional<platform::Point> at = FindFrame(first);
    EXPECT_TRUE(at) << "the first frame in whole blocks is not there; " << ProgramState()
                    << Mismatch(first);
    return at;
  }
  int32_t Block() const { return BlockOf(GetParam().Scale); }

  // How many pixels of the strips just right of and below `frame` differ from the output's
  // plain background (sway and kwin draw no wallpaper, read in the output's top-left corner)
  // and from the window's own background, `painted`: a window larger than its frame, with an
  // unpainted band, covers them. At a fractional scale no whole number of logical pixels is
  // exactly 532 k x 511 k device pixels (at 1.5, 709.33 x 681.33), and a size that is no
  // whole number of device pixels is resampled by the compositor where the window stands; the
  // program takes the next size that is (710 x 682 at 1.5, 1065 x 1023 pixels) and paints the
  // band of less than a block (1.5) or a few pixels (1.25) in its background.
  int64_t CoveredAround(const platform::Rect& frame, platform::Color painted) {
    constexpr int32_t Strip = 4;
    int64_t covered = 0;
    const auto count = [&](const platform::Rect& area) {
      const platform::Rect inside = platform::Intersect(area, Last.Bounds());
      for (int32_t y = inside.Y; y < inside.Bottom(); ++y) {
        for (int32_t x = inside.X; x < inside.Right(); ++x) {
          covered += Last.At(x, y) != Last.At(0, 0) && Last.At(x, y) != painted;
        }
      }
    };
    count({frame.Right(), frame.Y, Strip, frame.Height});
    count({frame.X, frame.Bottom(), frame.Width, Strip});
    return covered;
  }
};

TEST_P(DesktopScales, ShowTheFirstFrameInWholeBlocksWithNothingUnpainted) {
  StartScaled();
  if (IsSkipped() || HasFatalFailure()) return;
  const int32_t k = BlockOf(GetParam().Scale);
  const platform::Image expected = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), k);
  const std::optional<platform::Point> at = FindFrame(expected);
  ASSERT_TRUE(at) << "expected the whole first frame in " << k << " x " << k << " blocks; "
                  << ProgramState() << Mismatch(expected);
  // The frame's top-left pixel is the window's background.
  EXPECT_EQ(CoveredAround({at->X, at->Y, expected.Width(), expected.Height()}, expected.At(0, 0)),
            0)
      << "the window reaches beyond its frame: an unpainted band; the output is "
      << Keep(Last, "output");
}

TEST_P(DesktopScales, GiveEachPanelTheFocusOnAClick) {
  const std::optional<platform::Point> at = StartWithFirstFrame();
  if (!at) return;
  const int32_t k = Block();
  // The floor has the focus at the start, so it is clicked last.
  for (platform::PicturePanel* panel :
       {&Form->PictureMain, &Form->PictureMirror, &Form->PictureFloor}) {
    const platform::Rect outer = panel->OuterRect();
    ClickOutput(
        {at->X + (outer.X + outer.Width / 2) * k, at->Y + (outer.Y + outer.Height / 2) * k});
    ParkPointer();
    Form->SetFocus(*panel);
    const platform::Image focused = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), k);
    EXPECT_EQ(FindFrame(focused), at)
        << "a click on " << panel->Name() << " did not give it the focus" << Mismatch(focused);
  }
}

// Holding Right moves the sprite by whole steps in whole blocks; the rate is recorded
// (TicksPerSecond), not checked: a loaded machine makes any timed figure here a guess, and the
// tick rate's target is met by bench/.
TEST_P(DesktopScales, MoveTheSpriteByWholeStepsWhileRightIsHeld) {
  const std::optional<platform::Point> at = StartWithFirstFrame();
  if (!at) return;
  const int32_t k = Block();
  const platform::Image first = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), k);
  SendKeymapFirst();
  // Short enough that the sprite stays on the floor (about 30 steps).
  constexpr milliseconds Hold{300};
  const auto down = std::chrono::steady_clock::now();
  X().KeyDown("Right");
  std::this_thread::sleep_for(Hold);
  X().KeyUp("Right");
  const double held =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - down).count();
  std::this_thread::sleep_for(SettleTime);
  const std::optional<platform::Image> shot = OutputShot();
  ASSERT_TRUE(shot);
  const platform::Image seen =
      testing_support::Crop(*shot, {at->X, at->Y, first.Width(), first.Height()});
  std::optional<int32_t> column;
  for (int32_t x = scene::StartX + Step; x <= scene::StartX + 60 * Step && !column; x += Step) {
    if (seen == InBlocks(ExpectedFrame(x, scene::StartY), k)) column = x;
  }
  Last = seen;
  ASSERT_TRUE(column) << "expected the sprite moved right by whole steps in " << k << " x " << k
                      << " blocks" << Mismatch(first);
  const double ticks = (*column - scene::StartX) / Step / held;
  RecordProperty("TicksPerSecond", std::to_string(ticks));
  std::cout << "[ measured ] " << GetParam().Name << ": " << ticks << " ticks a second\n";
}

INSTANTIATE_TEST_SUITE_P(Compositors, DesktopScales,
                         ::testing::Values(ScaleCase{"Sway1_25", CompositorKind::Sway, 1.25},
                                           ScaleCase{"Sway1_5", CompositorKind::Sway, 1.5},
                                           ScaleCase{"Sway2", CompositorKind::Sway, 2},
                                           ScaleCase{"Kwin1_5", CompositorKind::Kwin, 1.5}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A Wayland desktop announces its Xwayland as well (sway and weston with theirs): the program
// opens on Wayland, as a toplevel of the compositor's (sway's tree says which shell each window
// came through; weston's Xwayland lets the tests connect, and shows no window of the program's),
// with nothing on stderr.
enum class WithXwayland { Sway, Weston };

class BothDisplays : public NestedDisplayFixture,
                     public ::testing::WithParamInterface<WithXwayland> {};

TEST_P(BothDisplays, OpenOnWaylandWithTheExactFirstFrame) {
  if (GetParam() == WithXwayland::Sway) {
    StartCompositor(
        {.Kind = CompositorKind::Sway, .Output = OutputSize, .Scale = 1, .Xwayland = true});
  } else {
    StartWeston({.Xwayland = true});
  }
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string xwayland =
      Compositor ? Compositor->XwaylandDisplay() : Weston->XwaylandDisplay();
  ASSERT_FALSE(xwayland.empty());
  ParkPointer();
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  EXPECT_TRUE(FindFrame(first)) << "the first frame is not in the output; " << ProgramState()
                                << Mismatch(first);
  if (Compositor) {
    const harness::CommandResult tree = Compositor->SwayMessage({"-t", "get_tree"});
    ASSERT_EQ(tree.ExitStatus, 0) << tree.Output;
    EXPECT_NE(tree.Output.find(R"("shell": "xdg_shell")"), std::string::npos) << tree.Output;
    EXPECT_EQ(tree.Output.find(R"("shell": "xwayland")"), std::string::npos) << tree.Output;
  } else {
    harness::XConnection onXwayland(xwayland);
    EXPECT_EQ(onXwayland.WindowTitles(), std::vector<std::string>{})
        << "the program opened on " << xwayland;
  }
  EXPECT_EQ(App->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(WaylandFirst, BothDisplays,
                         ::testing::Values(WithXwayland::Sway, WithXwayland::Weston),
                         [](const auto& info) {
                           return info.param == WithXwayland::Sway ? "SwayWithXwayland"
                                                                   : "WestonWithXwayland";
                         });

// The room the desktop gives a window on a 1920 x 1080 output: k is the largest whole scale, no
// more than the desktop's rounded half up, at which the window and its title bar fit, floating
// or in the tile sway gives it (the rest of the tile in the window's background). The frame is
// exact in k x k blocks, the whole window and its title bar are on the output, and a click on a
// panel lands there.
enum class Desk { SwayFloating, SwayTiled, Weston, Kwin };

struct RoomCase {
  const char* Name;
  Desk Desktop;
  double Scale;
  int32_t K;
  // Why the compositor's own title bar may stand off the output, where it gives the program no
  // room to fit it into: the title bar's place is then recorded, not checked.
  const char* TitleBarUnknown = nullptr;
  friend void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.Name; }
};

// sway 1.7 sends no bounds and centres a floating window on the output without its title bar,
// whose height it tells no client: where the window is within a title bar of the output's
// height, the title bar stands above it (sway 1.8 and later send bounds).
constexpr const char* SwayWithoutBounds = "sway 1.7 sends no bounds";

constexpr platform::Size FullHd{1920, 1080};
// weston's desktop shell keeps its panel along the output's top, 32 logical pixels high, and
// libdecor's title bar is 24 high with the close button the last 32 of its width.
constexpr int32_t WestonPanel = 32;
constexpr int32_t LibdecorTitle = 24;
constexpr int32_t LibdecorButton = 32;

// The four numbers of the object `key` opens (`"rect": {"x": ..}`) in sway's tree, from `from`.
std::optional<platform::Rect> SwayRect(const std::string& tree, const std::string& key,
                                       size_t from) {
  const size_t at = tree.find("\"" + key + "\": {", from);
  if (at == std::string::npos) return std::nullopt;
  int32_t values[4] = {};
  const char* names[4] = {"\"x\": ", "\"y\": ", "\"width\": ", "\"height\": "};
  for (int i = 0; i < 4; ++i) {
    const size_t value = tree.find(names[i], at);
    if (value == std::string::npos) return std::nullopt;
    values[i] = std::stoi(tree.substr(value + std::strlen(names[i])));
  }
  return platform::Rect{values[0], values[1], values[2], values[3]};
}

class DesktopRoom : public NestedDisplayFixture, public ::testing::WithParamInterface<RoomCase> {
 protected:
  bool OnSway() const {
    return GetParam().Desktop == Desk::SwayFloating || GetParam().Desktop == Desk::SwayTiled;
  }

  // Whether weston's panel shows along the output's top: neither the black of an output
  // nothing was drawn on yet nor the wallpaper below it.
  bool WaitForPanel(int32_t k) {
    return harness::PollUntil(harness::WindowTimeout, [&] {
      std::optional<platform::Image> shot = OutputShot();
      if (!shot) return false;
      Last = std::move(*shot);
      const int32_t x = Last.Width() / 2;
      const platform::Color panel = Last.At(x, WestonPanel * k / 2);
      return panel != platform::Rgb(0, 0, 0) && panel != Last.At(x, WestonPanel * k * 2);
    });
  }
};

TEST_P(DesktopRoom, HoldsTheWholeWindowAndItsTitleBarInExactBlocks) {
  const RoomCase& c = GetParam();
  StartServer({.Screens = {{.Width = FullHd.Width + 40, .Height = FullHd.Height + 40}}});
  if (OnSway()) {
    StartCompositor({.Kind = CompositorKind::Sway,
                     .Output = FullHd,
                     .Scale = c.Scale,
                     .Window = c.Desktop == Desk::SwayTiled ? harness::SwayWindow::Tiled
                                                            : harness::SwayWindow::Floating});
  } else if (c.Desktop == Desk::Kwin) {
    StartCompositor({.Kind = CompositorKind::Kwin, .Output = FullHd, .Scale = c.Scale});
  } else {
    // weston takes its output's size in logical pixels.
    const int32_t k = static_cast<int32_t>(c.Scale);
    StartWeston({.Output = {FullHd.Width / k, FullHd.Height / k},
                 .ExtraArguments = {"--scale=" + std::to_string(k)}});
    if (IsSkipped() || HasFatalFailure()) return;
    // The program starts once the panel is there, as on a desktop: weston's shell client draws
    // it a moment after the output appears, and only then does weston keep its room.
    ASSERT_TRUE(WaitForPanel(k)) << "weston's panel did not appear" << Keep(Last, "output");
  }
  if (IsSkipped() || HasFatalFailure()) return;
  ParkPointer();
  StartProgram();
  // libdecor's cairo plugin (0.1.1) draws the edge of its frame one device pixel into the
  // window on a scale-2 output when k is 1 (its last column and part of its first row, in the
  // window's margin): there the frame is looked for less its outermost pixels.
  const platform::Image first = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), c.K);
  const int32_t edge = c.Desktop == Desk::Weston && c.K == 1 ? 1 : 0;
  const auto inner = [edge](const platform::Image& image) {
    return testing_support::Crop(image,
                                 {edge, edge, image.Width() - 2 * edge, image.Height() - 2 * edge});
  };
  const auto find = [&](const platform::Image& expected) -> std::optional<platform::Point> {
    const std::optional<platform::Point> found = FindFrame(inner(expected));
    if (!found) return std::nullopt;
    return platform::Point{found->X - edge, found->Y - edge};
  };
  const std::optional<platform::Point> at = find(first);
  ASSERT_TRUE(at) << "expected the whole first frame in " << c.K << " x " << c.K << " blocks; "
                  << ProgramState() << Mismatch(inner(first));
  const platform::Rect frame{at->X, at->Y, first.Width(), first.Height()};
  const platform::Rect output{0, 0, FullHd.Width, FullHd.Height};
  EXPECT_EQ(platform::Intersect(frame, output), frame);
  // The window with its title bar, in device pixels.
  platform::Rect window;
  if (OnSway()) {
    const harness::CommandResult tree = Compositor->SwayMessage({"-t", "get_tree"});
    ASSERT_EQ(tree.ExitStatus, 0) << tree.Output;
    // The program's node is the one of the xdg-shell client; its rect holds sway's title bar.
    const size_t shell = tree.Output.find(R"("shell": "xdg_shell")");
    ASSERT_NE(shell, std::string::npos) << tree.Output;
    const size_t node = tree.Output.rfind(R"("type": "floating_con")", shell) != std::string::npos
                            ? tree.Output.rfind(R"("type": "floating_con")", shell)
                            : tree.Output.rfind(R"("type": "con")", shell);
    const std::optional<platform::Rect> content = SwayRect(tree.Output, "rect", node);
    const std::optional<platform::Rect> title = SwayRect(tree.Output, "deco_rect", node);
    ASSERT_TRUE(content && title) << tree.Output;
    // The rect holds the window and its border, the deco_rect sway's title bar above it.
    const int32_t top = std::min(content->Y, title->Y);
    const platform::Rect rect{content->X, top, content->Width, content->Bottom() - top};
    const auto device = [&](int32_t logical) {
      return static_cast<int32_t>(std::lround(logical * c.Scale));
    };
    window = {device(rect.X), device(rect.Y), device(rect.Width), device(rect.Height)};
  } else if (c.Desktop == Desk::Kwin) {
    // The nested kwin 5.27 draws no title bar here (it has no decoration theme): the window is
    // its frame.
    window = frame;
  } else {
    const int32_t title = LibdecorTitle * static_cast<int32_t>(c.Scale);
    window = {frame.X, frame.Y - title, frame.Width, frame.Height + title};
    EXPECT_GE(window.Y, WestonPanel * static_cast<int32_t>(c.Scale))
        << "the title bar is under weston's panel";
  }
  std::cout << "[ measured ] " << c.Name << ": k " << c.K << ", window with title bar " << window.X
            << "," << window.Y << " " << window.Width << "x" << window.Height << ", frame "
            << frame.X << "," << frame.Y << " " << frame.Width << "x" << frame.Height << ", output "
            << FullHd.Width << "x" << FullHd.Height << "\n";
  if (c.TitleBarUnknown != nullptr && platform::Intersect(window, output) != window) {
    RecordProperty("TitleBarOffTheOutput", c.TitleBarUnknown);
    std::cout << "[ measured ] " << c.Name << ": the title bar is off the output ("
              << c.TitleBarUnknown << ")\n";
  } else {
    EXPECT_EQ(platform::Intersect(window, output), window)
        << "the window or its title bar is off the output; " << Keep(Last, "output");
  }
  // weston's X11 backend follows the X pointer only once it has entered the output's window,
  // which a pointer already inside when weston started has not: it comes in from outside.
  X().MovePointer({FullHd.Width + 20, FullHd.Height + 20});
  std::this_thread::sleep_for(SettleTime);
  // A click on the mirror's panel gives it the focus.
  const platform::Rect mirror = Form->PictureMirror.OuterRect();
  ClickOutput({frame.X + (mirror.X + mirror.Width / 2) * c.K,
               frame.Y + (mirror.Y + mirror.Height / 2) * c.K});
  ParkPointer();
  Form->SetFocus(Form->PictureMirror);
  const platform::Image focused = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), c.K);
  EXPECT_EQ(find(focused), at) << "the click did not land on the mirror" << Mismatch(focused);
  if (c.Desktop == Desk::Weston) {
    // libdecor's close button, in the title bar's right end, ends the program with 0.
    const int32_t k = static_cast<int32_t>(c.Scale);
    ClickOutput({window.Right() - LibdecorButton * k / 2, window.Y + LibdecorTitle * k / 2});
    const std::optional<int> status = App->WaitForExit(ExitTimeout);
    EXPECT_EQ(status, 0) << "the close button did not end the program: "
                         << harness::DescribeStatus(status) << Keep(*OutputShot(), "output");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Room, DesktopRoom,
    ::testing::Values(RoomCase{"SwayFloating1", Desk::SwayFloating, 1, 1},
                      RoomCase{"SwayFloating1_5", Desk::SwayFloating, 1.5, 2, SwayWithoutBounds},
                      RoomCase{"SwayFloating2", Desk::SwayFloating, 2, 2, SwayWithoutBounds},
                      RoomCase{"SwayFloating3", Desk::SwayFloating, 3, 2, SwayWithoutBounds},
                      RoomCase{"SwayTiled1", Desk::SwayTiled, 1, 1},
                      RoomCase{"SwayTiled2", Desk::SwayTiled, 2, 2},
                      RoomCase{"SwayTiled3", Desk::SwayTiled, 3, 1},
                      RoomCase{"Weston2", Desk::Weston, 2, 1}, RoomCase{"Kwin2", Desk::Kwin, 2, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

class DesktopRoomTwoOutputs : public NestedDisplayFixture {};

// Two sway outputs of 1920 x 1080, at 1 and at 3: moved to the second, the window is drawn in
// the largest whole blocks that fit there (2, where 3 would make it taller than the output),
// exact, on that output, and a click lands.
TEST_F(DesktopRoomTwoOutputs, MovedToAScaleThreeOutputFitsIt) {
  StartServer({.Screens = {{.Width = 2 * FullHd.Width + 40, .Height = FullHd.Height + 40}}});
  StartCompositor({.Kind = CompositorKind::Sway,
                   .Output = FullHd,
                   .Scale = 1,
                   .Window = harness::SwayWindow::Floating,
                   .SecondScale = 3});
  if (IsSkipped() || HasFatalFailure()) return;
  ParkPointer();
  StartProgram();
  // The window is put on the output at 1 (sway opens it on the focused output, which need not
  // be that one), found in whichever X window shows that output; the other shows the one at 3.
  const auto deadline = std::chrono::steady_clock::now() + harness::WindowTimeout;
  harness::CommandResult moved{};
  do {
    std::this_thread::sleep_for(SettleTime);
    moved =
        Compositor->SwayMessage({"[app_id=" MASKED_SPRITE_APP_ID "] move to output X11-1, focus"});
  } while (moved.ExitStatus != 0 && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(moved.ExitStatus, 0) << "the window did not come: " << moved.Output;
  std::this_thread::sleep_for(SettleTime);
  const platform::Image single = ExpectedFrame(scene::StartX, scene::StartY);
  harness::WindowId other = Compositor->OtherOutputWindow();
  if (!FindFrame(single)) {
    std::swap(Output, other);
    ASSERT_TRUE(FindFrame(single)) << "at scale 1; " << ProgramState() << Mismatch(single);
  }
  // sway keeps a floating window's offset when it moves it to another output, which here puts
  // the window's top above the smaller logical output; the program cannot move a Wayland
  // window, so it is put at the output's top as a user would drag it there (at a whole logical
  // position: sway's centring puts it at half a logical pixel, which it resamples).
  for (const char* command : {"[app_id=" MASKED_SPRITE_APP_ID "] move to output X11-2",
                              "[app_id=" MASKED_SPRITE_APP_ID "] move absolute position 2020 0",
                              "[app_id=" MASKED_SPRITE_APP_ID "] focus"}) {
    const harness::CommandResult moved = Compositor->SwayMessage({command});
    ASSERT_EQ(moved.ExitStatus, 0) << moved.Output;
    std::this_thread::sleep_for(SettleTime);
  }
  Output = other;
  constexpr int32_t K = 2;
  // sway 1.7 gives no bounds there either and centres the window with its own title bar, of a
  // height it tells no client: the window's bottom rows stand below the output, so the frame's
  // upper half is looked for (exact, in blocks of 2), and the rest recorded.
  const platform::Image blocks = InBlocks(single, K);
  const auto upper = [](const platform::Image& image) {
    return testing_support::Crop(image, {0, 0, image.Width(), image.Height() / 2});
  };
  const std::optional<platform::Point> at = FindFrame(upper(blocks));
  ASSERT_TRUE(at) << "on the scale-3 output; " << ProgramState() << Mismatch(upper(blocks));
  const platform::Rect frame{at->X, at->Y, blocks.Width(), blocks.Height()};
  EXPECT_GE(frame.X, 0);
  EXPECT_GE(frame.Y, 0);
  EXPECT_LE(frame.Right(), FullHd.Width);
  RecordProperty("RowsBelowTheOutput", std::max(0, frame.Bottom() - FullHd.Height));
  std::cout << "[ measured ] two outputs, on the one at 3: k " << K << ", frame " << frame.X << ","
            << frame.Y << " " << frame.Width << "x" << frame.Height << " on 1920x1080 ("
            << SwayWithoutBounds << ")\n";
  const platform::Rect mirror = Form->PictureMirror.OuterRect();
  ClickOutput(
      {frame.X + (mirror.X + mirror.Width / 2) * K, frame.Y + (mirror.Y + mirror.Height / 2) * K});
  Form->SetFocus(Form->PictureMirror);
  const platform::Image focused = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), K);
  EXPECT_EQ(FindFrame(upper(focused)), at)
      << "the click did not land on the mirror" << Mismatch(upper(focused));
}

// The output's scale changed while the program runs, as a user changes it in the settings.
class LiveScale : public NestedDisplayFixture {};

TEST_F(LiveScale, SwayFromTwoToOneAndAHalfAndOneIsFollowed) {
  StartCompositor({.Kind = CompositorKind::Sway, .Output = OutputSize, .Scale = 2});
  if (IsSkipped() || HasFatalFailure()) return;
  StartProgram();
  ParkPointer();
  const platform::Image expected = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), 2);
  ASSERT_TRUE(FindFrame(expected)) << "at scale 2; " << ProgramState() << Mismatch(expected);
  const harness::CommandResult changed = Compositor->SwayMessage({"output * scale 1.5"});
  ASSERT_EQ(changed.ExitStatus, 0) << changed.Output;
  // 1.5 rounds up to 2 as well: the same blocks, nothing blurred, nothing cut off.
  std::this_thread::sleep_for(SettleTime);
  EXPECT_TRUE(FindFrame(expected))
      << "after the change to 1.5; " << ProgramState() << Mismatch(expected);
  // At 1 the blocks become single pixels: the window shrinks to its own size.
  const harness::CommandResult back = Compositor->SwayMessage({"output * scale 1"});
  ASSERT_EQ(back.ExitStatus, 0) << back.Output;
  const platform::Image single = ExpectedFrame(scene::StartX, scene::StartY);
  EXPECT_TRUE(FindFrame(single)) << "after the change to 1; " << ProgramState() << Mismatch(single);
}

}  // namespace
}  // namespace e2e
