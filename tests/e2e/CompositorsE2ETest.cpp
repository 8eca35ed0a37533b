// The real program on the Wayland desktops users have, nested in the tests' Xvfb: sway, cage and
// kwin, a virtual keyboard, fractional and changing scales, and its memory against X11.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <iostream>
#include <thread>

#include "e2e/NestedDisplayFixture.h"
#include "support/Prerequisite.h"

namespace e2e {
namespace {

using harness::CompositorKind;
using std::chrono::milliseconds;

constexpr milliseconds HoldTime{200};
constexpr milliseconds SettleTime{300};
constexpr milliseconds ToolTimeout{10000};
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
    const harness::CommandResult focus = Compositor->SwayMessage({"[app_id=masked-sprite] focus"});
    ASSERT_EQ(focus.ExitStatus, 0) << focus.Output;
    SendKeymapFirst();
  }

  // The sprite's column after Right was held a moment, found among the frames it can show.
  std::optional<int32_t> ColumnAfterRight() {
    X().KeyDown("Right");
    std::this_thread::sleep_for(HoldTime);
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
  std::this_thread::sleep_for(HoldTime);
  X().KeyUp("Right");
  std::this_thread::sleep_for(SettleTime);
  EXPECT_EQ(FindFrame(tabbed, milliseconds{0}), (platform::Point{Frame.X, Frame.Y}))
      << "the arrows moved the sprite without the floor's focus" << Mismatch(tabbed);
}

TEST_F(Sway, ClosingTheWindowEndsItWithStatusZero) {
  StartAtScaleOne();
  if (IsSkipped() || HasFatalFailure()) return;
  const harness::CommandResult kill = Compositor->SwayMessage({"[app_id=masked-sprite] kill"});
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
        environment, ToolTimeout);
    ASSERT_EQ(typed.ExitStatus, 0) << typed.Output;
    // Let the program take the keys and the keyboard's going before it is looked at.
    std::this_thread::sleep_for(milliseconds{100});
    ASSERT_TRUE(App->Running()) << ProgramState();
    EXPECT_FALSE(FindFrame(first, milliseconds{0})) << "expected the keys to have moved the sprite";
    const harness::CommandResult kill = Compositor->SwayMessage({"[app_id=masked-sprite] kill"});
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
// the program is within 1.5 times its X11 size; where the client must draw it (weston), libdecor's
// cairo plugin and what it loads (glib, pango, cairo, fontconfig and the fonts: about 12 MiB)
// come on top, within 2.2 times.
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
      x11.X().FindWindow(Form->Caption(), WindowTimeout);
  ASSERT_TRUE(window) << "no window on X11; stderr:\n" << onX.Stderr();
  const auto deadline = std::chrono::steady_clock::now() + ScreenTimeout;
  while (x11.X().Screenshot(*window) != first && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds{20});
  }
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
                      MemoryCase{"WestonWithLibdecorsTitleBar", std::nullopt, 11, 5}),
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
