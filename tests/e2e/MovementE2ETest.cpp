// The arrow keys on the real window, through real key events: the sprite's steps and their
// rate, and that it stops whenever the floor loses the keyboard focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramFixture.h"
#include "platform/core/Keys.h"
#include "support/ImageDifference.h"

namespace e2e {
namespace {

using harness::FocusSettleTime;
using harness::ReleaseTime;
using harness::SettleTime;
using harness::StillInterval;
constexpr double ExpectedTicksPerSecond = 100.0;
constexpr double TickRateTolerance = 15.0;

std::string Describe(std::optional<platform::Point> p) {
  if (!p) return "not visible";
  return "(" + std::to_string(p->X) + ", " + std::to_string(p->Y) + ")";
}

struct Sample {
  Clock::time_point At;
  std::optional<platform::Point> Position;
};

class ArrowKeys : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    FocusProgram();
    if (HasFatalFailure()) return;
    const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
    const platform::Image got = WaitForScreen(expected);
    ASSERT_TRUE(got == expected) << "expected the first frame before any key: "
                                 << Mismatch(got, expected);
    std::this_thread::sleep_for(FocusSettleTime);
  }

  Sample TakeSample() {
    // Only a band of the floor around the sprite's top row is read, so that samples come fast
    // even in slow (sanitizer) builds; a sprite off its row shows no whole top run there.
    constexpr int32_t BandTop = scene::StartY;
    constexpr int32_t BandHeight = 40;
    const platform::Rect& floor = Panels.FloorClient;
    const platform::Rect band{floor.X, floor.Y + BandTop, floor.Width, BandHeight};
    // The screenshot shows the screen somewhere between request and reply.
    const Clock::time_point before = Clock::now();
    const platform::Image shot = Shot(band);
    const Clock::time_point after = Clock::now();
    std::optional<platform::Point> position = Sprite.Locate(shot);
    if (position) position->Y += BandTop;
    return {before + (after - before) / 2, position};
  }

  std::optional<platform::Point> SpriteNow() { return Sprite.Locate(Shot(Panels.FloorClient)); }

  // Holds `key` until `until` says so for the sprite's position, or `timeout` passes.
  template <typename Predicate>
  std::optional<platform::Point> HoldUntil(const std::string& key, Predicate until,
                                           milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    X().KeyDown(key);
    std::optional<platform::Point> position = SpriteNow();
    while (!until(position) && Clock::now() < deadline) position = SpriteNow();
    X().KeyUp(key);
    return position;
  }

  // Expects two screenshots `StillInterval` apart to be equal and the sprite to be on the floor,
  // so that a sprite still running would have shown.
  void ExpectStillWithSpriteVisible(const std::string& when) {
    const platform::Image first = Shot();
    std::this_thread::sleep_for(StillInterval);
    const platform::Image second = Shot();
    EXPECT_TRUE(first == second) << "expected the sprite to stand still " << when
                                 << ", but the window changed in " << StillInterval.count()
                                 << " ms: " << Mismatch(second, first);
    EXPECT_TRUE(Sprite.Shows(testing_support::Crop(second, Panels.FloorClient)))
        << "expected the sprite on the floor " << when << ", where its running on would show; "
        << "it is gone: " << Keep(second, "screenshot");
  }
};

TEST_F(ArrowKeys, RightHeldStepsTenPixelsAHundredTimesASecondAndStopsOnRelease) {
  // Off to the left first, so that the way back across the whole floor is long enough to time.
  X().KeyDown("Left");
  std::this_thread::sleep_for(milliseconds{600});
  X().KeyUp("Left");

  // Sample the crossing until the sprite nears the right edge, and release it while it is
  // still whole on the floor, with a margin for the release to arrive.
  constexpr milliseconds CrossingTimeout{3000};
  // The top run must end short of the floor's last column to count as whole.
  const int32_t rightmostWhole =
      Panels.FloorClient.Width - 2 - Sprite.RunStart() - (Sprite.RunLength() - 1);
  const int32_t releaseFrom = rightmostWhole - 6 * Step;
  std::vector<Sample> samples;
  const auto deadline = Clock::now() + CrossingTimeout;
  X().KeyDown("Right");
  while (Clock::now() < deadline) {
    samples.push_back(TakeSample());
    if (samples.back().Position && samples.back().Position->X >= releaseFrom) break;
  }
  X().KeyUp("Right");

  std::vector<Sample> seen;
  for (const Sample& s : samples) {
    if (s.Position) seen.push_back(s);
  }
  ASSERT_GE(seen.size(), 20u) << "expected to see the sprite cross the floor in " << samples.size()
                              << " screenshots; it was seen in " << seen.size() << ", last at "
                              << Describe(seen.empty() ? std::nullopt : seen.back().Position);
  for (size_t i = 0; i < seen.size(); ++i) {
    const platform::Point p = *seen[i].Position;
    SCOPED_TRACE("sample " + std::to_string(i) + " at " + Describe(p));
    EXPECT_EQ(p.Y, scene::StartY) << "expected the vertical position to stay put";
    EXPECT_EQ((p.X - scene::StartX) % Step, 0) << "expected the start plus whole steps of " << Step;
    if (i > 0) {
      EXPECT_GE(p.X, seen[i - 1].Position->X) << "expected the sprite never to move back";
    }
  }

  // Time the crossing from the first sample showing a new position to the last one; each of
  // those shows a step within one sampling interval of when it was drawn.
  std::vector<Sample> arrivals;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].Position->X != seen[i - 1].Position->X) arrivals.push_back(seen[i]);
  }
  ASSERT_GE(arrivals.size(), 2u) << "expected the sprite to move while Right was held";
  const Sample& from = arrivals.front();
  const Sample& to = arrivals.back();
  const double seconds = std::chrono::duration<double>(to.At - from.At).count();
  ASSERT_GT(seconds, 0.3) << "expected a crossing long enough to time; it took " << seconds
                          << " s from " << Describe(from.Position) << " to "
                          << Describe(to.Position);
  const double ticks = static_cast<double>(to.Position->X - from.Position->X) / Step;
  const double rate = ticks / seconds;
  char text[128];
  std::snprintf(text, sizeof text, "%.1f ticks per second (%.0f steps in %.3f s, %zu samples)",
                rate, ticks, seconds, samples.size());
  RecordProperty("TicksPerSecond", text);
  std::cout << "Measured tick rate: " << text << "\n";
  EXPECT_NEAR(rate, ExpectedTicksPerSecond, TickRateTolerance)
      << "expected about " << ExpectedTicksPerSecond << " ticks per second";

  // Released, the sprite stays where it is, and that place shows exactly one frame: nothing
  // of the frames it passed through remains.
  std::this_thread::sleep_for(ReleaseTime);
  ExpectStillWithSpriteVisible("after Right was released");
  const platform::Image still = Shot();
  const std::optional<platform::Point> final =
      Sprite.Locate(testing_support::Crop(still, Panels.FloorClient));
  ASSERT_TRUE(final) << "expected the sprite wholly on the floor after the release; "
                     << Keep(still, "screenshot");
  const platform::Image expected = ExpectedFrame(final->X, final->Y);
  EXPECT_TRUE(still == expected) << "expected exactly the frame with the sprite at "
                                 << Describe(final) << ": " << Mismatch(still, expected);
}

// Points of the window worth a click, found from the layout: the middle of the floor, and of
// each part of the two small panels, alone or where they overlap.
enum class Spot { Floor, SpritePanelAlone, PanelsOverlap, MaskPanelAlone };

platform::Point Middle(int32_t left, int32_t right, const platform::Rect& rows) {
  return {left + (right - left) / 2, rows.Y + rows.Height / 2};
}

platform::Point PointOf(Spot spot, const Layout& layout) {
  const platform::Rect& sprite = layout.SpriteOuter;
  const platform::Rect& mask = layout.MaskOuter;
  switch (spot) {
    case Spot::Floor:
      return Middle(layout.FloorClient.X, layout.FloorClient.Right(), layout.FloorClient);
    case Spot::SpritePanelAlone:
      return Middle(sprite.X, mask.X, sprite);
    case Spot::PanelsOverlap:
      return Middle(mask.X, sprite.Right(), Intersect(sprite, mask));
    case Spot::MaskPanelAlone:
      return Middle(sprite.Right(), mask.Right(), mask);
  }
  return {};
}

// What takes the keyboard focus off the floor, and what gives it back; each step is either a
// key chord or a click at a spot of the window.
struct FocusStep {
  std::string Chord;
  std::optional<Spot> Click;
};

struct FocusCase {
  const char* Name;
  std::vector<FocusStep> Away;
  platform::Rect Layout::*NowFocused;  // outer rectangle of the panel that gets the focus
  std::vector<FocusStep> Back;
  friend void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.Name; }
};

FocusStep Key(std::string chord) {
  return {std::move(chord), std::nullopt};
}
FocusStep ClickAt(Spot spot) {
  return {"", spot};
}

class ArrowKeysFocus : public ArrowKeys, public ::testing::WithParamInterface<FocusCase> {
 protected:
  // Does the steps on the real window and on the headless one, so that the latter can say
  // what the screen should show.
  void Perform(const std::vector<FocusStep>& steps) {
    for (const FocusStep& step : steps) {
      if (step.Click) {
        const platform::Point at = PointOf(*step.Click, Panels);
        ClickProgram(at);
        Backend.Post({.Kind = platform::EventKind::MouseDown, .Position = at});
      } else {
        X().PressChord(step.Chord);
        const bool shifted = step.Chord.starts_with("shift+");
        if (shifted) Backend.PostKeyDown(platform::VkShift, platform::ShiftMask);
        Backend.PostKeyDown(platform::VkTab, shifted ? platform::ShiftMask : 0);
        Backend.PostKeyUp(platform::VkTab, shifted ? platform::ShiftMask : 0);
        if (shifted) Backend.PostKeyUp(platform::VkShift);
      }
    }
    Loop.RunUntil(Backend.Now());
  }

  bool ShowsFocus(const platform::Image& frame, const platform::Rect& outer) {
    // The top-left and bottom-left corners of the ring belong to the panel even where another
    // panel covers its right side.
    return frame.At(outer.X, outer.Y) == FocusColor &&
           frame.At(outer.X, outer.Bottom() - 1) == FocusColor;
  }
};

TEST_P(ArrowKeysFocus, ArrowsMoveTheSpriteOnlyWhileTheFloorHasTheFocus) {
  Perform(GetParam().Away);
  ASSERT_FALSE(HasFatalFailure());
  const platform::Image expected = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image away = WaitForScreen(expected);
  ASSERT_TRUE(away == expected) << "expected the focus moved off the floor: "
                                << Mismatch(away, expected);
  EXPECT_FALSE(ShowsFocus(away, Panels.FloorOuter))
      << "expected the floor's border without the focus";
  EXPECT_TRUE(ShowsFocus(away, Panels.*GetParam().NowFocused))
      << "expected the focus colour on the border of the panel that got the focus";

  X().KeyDown("Right");
  std::this_thread::sleep_for(milliseconds{200});
  const platform::Image held = Shot();
  X().KeyUp("Right");
  EXPECT_TRUE(held == away) << "expected Right to do nothing while the floor lacks the focus: "
                            << Mismatch(held, away);

  Perform(GetParam().Back);
  ASSERT_FALSE(HasFatalFailure());
  const platform::Image home = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image back = WaitForScreen(home);
  ASSERT_TRUE(back == home) << "expected the focus back on the floor: " << Mismatch(back, home);
  EXPECT_TRUE(ShowsFocus(back, Panels.FloorOuter))
      << "expected the floor's border in the focus colour";

  const std::optional<platform::Point> moved = HoldUntil(
      "Right", [](auto p) { return p && p->X > scene::StartX; }, milliseconds{2000});
  EXPECT_TRUE(moved && moved->X > scene::StartX)
      << "expected Right to move the sprite again once the floor has the focus; it is at "
      << Describe(moved);
}

INSTANTIATE_TEST_SUITE_P(
    Focus, ArrowKeysFocus,
    ::testing::Values(
        FocusCase{"TabThenShiftTab", {Key("Tab")}, &Layout::SpriteOuter, {Key("shift+Tab")}},
        FocusCase{
            "TabTwiceThenTabWraps", {Key("Tab"), Key("Tab")}, &Layout::MaskOuter, {Key("Tab")}},
        FocusCase{"ClickSpritePanelThenFloor",
                  {ClickAt(Spot::SpritePanelAlone)},
                  &Layout::SpriteOuter,
                  {ClickAt(Spot::Floor)}},
        // Where the two small panels overlap the mask panel is in front and takes the click.
        FocusCase{"ClickOverlapThenFloor",
                  {ClickAt(Spot::PanelsOverlap)},
                  &Layout::MaskOuter,
                  {ClickAt(Spot::Floor)}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The focus leaving the floor while Right is still held stops the sprite: the key's release
// will never reach the floor.
enum class Thief { TabKey, ClickOnMaskPanel, OtherWindow };

struct LeaveCase {
  const char* Name;
  Thief By;
  friend void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.Name; }
};

class ArrowKeysLeave : public ArrowKeys, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ArrowKeysLeave, FocusLeavingTheFloorWhileRightIsHeldStopsTheSprite) {
  // A window of the test's own, away from the program's, to take the focus.
  const WindowId other = X().CreateWindow({0, 0, 100, 50});

  X().KeyDown("Right");
  std::this_thread::sleep_for(milliseconds{50});
  switch (GetParam().By) {
    case Thief::TabKey:
      X().PressChord("Tab");
      break;
    case Thief::ClickOnMaskPanel:
      ClickProgram(PointOf(Spot::MaskPanelAlone, Panels));
      break;
    case Thief::OtherWindow:
      ASSERT_TRUE(X().FocusWindow(other)) << "expected the test's window to take the focus";
      break;
  }
  std::this_thread::sleep_for(SettleTime);
  ExpectStillWithSpriteVisible("after the focus left the floor with Right held");
  const std::optional<platform::Point> at = SpriteNow();
  EXPECT_TRUE(at && at->X > scene::StartX)
      << "expected Right to have moved the sprite before the focus left; it is at " << Describe(at);
  X().KeyUp("Right");
}

INSTANTIATE_TEST_SUITE_P(Leave, ArrowKeysLeave,
                         ::testing::Values(LeaveCase{"TabKey", Thief::TabKey},
                                           LeaveCase{"ClickOnMaskPanel", Thief::ClickOnMaskPanel},
                                           LeaveCase{"OtherWindow", Thief::OtherWindow}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
