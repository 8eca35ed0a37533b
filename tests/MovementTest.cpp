// Arrow-key movement on the virtual clock: keys, ticks, redraws, range edges and focus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Keys.h"
#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using namespace platform;
using std::chrono::milliseconds;

class Movement : public SceneFixture {
 protected:
  // The base set-up has to come first, since the start time and the count are read from the
  // backend it prepares. Presentations made before this point are left out of Redraws.
  void SetUp() override {
    SceneFixture::SetUp();
    Start = Backend.Now();
    PresentsAtStart = Backend.PresentCount();
  }
  // Counts from the current time, so successive calls add up.
  void RunFor(int ms) { Loop.RunUntil(Backend.Now() + milliseconds{ms}); }
  // Counts from the start of the test, so a script's times are absolute and running to a time
  // already reached adds nothing.
  void RunTo(int ms) { Loop.RunUntil(Start + milliseconds{ms}); }
  // Counts presentations since the set-up. Each tick that redraws adds one, even if the sprite did
  // not move.
  int Redraws() const { return Backend.PresentCount() - PresentsAtStart; }
  std::string Where() const {
    return "(" + std::to_string(Form->PosX.AsDouble()) + ", " + std::to_string(Form->PosY) + ")";
  }
  bool AnyTimerRunning() const {
    return Form->Timer37.Enabled() || Form->Timer38.Enabled() || Form->Timer39.Enabled() ||
           Form->Timer40.Enabled();
  }

  TimePoint Start;
  int PresentsAtStart = 0;
};

// One key event of a script, with its time in milliseconds after the start.
struct KeyAt {
  int AtMs;
  EventKind Kind;
  int16_t Key;
  int16_t Shift = 0;
};

// A script lists its keys in ascending time, because the clock cannot go back. X and Y are the
// final position, and Redraws counts the ticks of all timers together.
struct Script {
  std::string Name;
  std::vector<KeyAt> Keys;
  int RunMs;
  double X, Y;
  int Redraws;
  // The case's name in test output, instead of its bytes.
  friend void PrintTo(const Script& c, std::ostream* out) { *out << c.Name; }
};

class KeyScripts : public Movement, public ::testing::WithParamInterface<Script> {};

TEST_P(KeyScripts, MoveTheSpriteTenPixelsPerTickOfEachHeldArrow) {
  const Script& s = GetParam();
  for (const KeyAt& k : s.Keys) {
    // Ticks due up to and including this time run before the key is posted. A release at 30 ms
    // therefore comes after the tick at 30, and an arrow held from 0 makes three steps.
    RunTo(k.AtMs);
    Backend.Post({.Kind = k.Kind, .KeyCode = k.Key, .Shift = k.Shift});
  }
  RunTo(s.RunMs);
  // If an error had ended the loop, the position checks would only hide the cause, so the test
  // stops here.
  ASSERT_TRUE(Loop.Running());
  EXPECT_EQ(Form->PosX.AsDouble(), s.X) << "position " << Where();
  EXPECT_EQ(Form->PosY, s.Y) << "position " << Where();
  EXPECT_EQ(Redraws(), s.Redraws);
  // Checks the pixels as well as the numbers, so a position that changed without a matching redraw
  // would be noticed.
  const Image expected = ExpectedFloor(static_cast<int64_t>(s.X), static_cast<int64_t>(s.Y));
  EXPECT_TRUE(Floor() == expected) << FirstDifference(Floor(), expected);
}

constexpr auto Down = EventKind::KeyDown;
constexpr auto Up = EventKind::KeyUp;

// EachArrow goes left for three ticks, 100 to 70, then up for two, 100 to 80, and down for one, to
// 90: six redraws. Held together, Right and Down have a timer each, so 50 ms give 5 + 5 = 10
// redraws. Left and Right cancel out but still redraw ten times. In ReleaseStops the key goes up
// at 25, after the ticks at 10 and 20, which leaves 120.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScripts,
    ::testing::Values(
        Script{"RightFiveTicks", {{0, Down, VkRight}}, 50, 150, 100, 5},
        Script{"EachArrow",
               {{0, Down, VkLeft},
                {30, Up, VkLeft},
                {30, Down, VkUp},
                {50, Up, VkUp},
                {50, Down, VkDown},
                {60, Up, VkDown}},
               100,
               70,
               90,
               6},
        Script{"RightAndDownDiagonal", {{0, Down, VkRight}, {0, Down, VkDown}}, 50, 150, 150, 10},
        Script{
            "LeftAndRightHoldItsPlace", {{0, Down, VkLeft}, {0, Down, VkRight}}, 50, 100, 100, 10},
        Script{"ReleaseStops", {{0, Down, VkRight}, {25, Up, VkRight}}, 100, 120, 100, 2},
        Script{"ShiftAlone", {{0, Down, VkShift}}, 50, 100, 100, 0},
        Script{"OtherKeys",
               {{0, Down, VkA},
                {0, Down, VkSpace},
                {0, Down, VkReturn},
                {0, Down, VkEscape},
                {0, Down, VkF1},
                {0, Down, 0},
                {0, Down, 36},
                {0, Down, 41}},
               50,
               100,
               100,
               0},
        Script{"ShiftRightIsRight", {{0, Down, VkRight, ShiftMask}}, 30, 130, 100, 3},
        Script{"CtrlAltDownIsDown", {{0, Down, VkDown, CtrlMask | AltMask}}, 30, 100, 130, 3},
        Script{"ReleaseWithShiftStops",
               {{0, Down, VkRight}, {15, Up, VkRight, ShiftMask}},
               60,
               110,
               100,
               1},
        // Auto-repeat sends further key-downs; the timer keeps its phase.
        Script{"AutoRepeatKeepsThePhase",
               {{0, Down, VkRight},
                {5, Down, VkRight},
                {15, Down, VkRight},
                {25, Down, VkRight},
                {35, Down, VkRight},
                {45, Down, VkRight}},
               50,
               150,
               100,
               5},
        Script{"ReleasingAnotherKeyDoesNotStop",
               {{0, Down, VkRight}, {15, Up, VkLeft}, {15, Up, VkDown}},
               40,
               140,
               100,
               4}),
    [](const auto& info) { return info.param.Name; });

TEST_F(Movement, PosXPassesThe16BitRangeWithoutAStop) {
  Form->PosX = NumericVariant(int16_t{32750});
  Backend.PostKeyDown(VkRight);
  // Four ticks: 32750 + 40 = 32790, past the int16_t limit of 32767, so the position must have
  // widened to int32_t.
  RunFor(40);
  ASSERT_TRUE(Loop.Running()) << Backend.Errors().front();
  EXPECT_EQ(Form->PosX, NumericVariant(NumericVariant::Value{int32_t{32790}}));
  EXPECT_TRUE(Backend.Errors().empty());
}

// X and Y start closer to a limit than one step of 10, and Key pushes towards that limit.
struct RangeEdge {
  std::string Name;
  NumericVariant X;
  int16_t Y;
  int16_t Key;
  // The case's name in test output, instead of its bytes.
  friend void PrintTo(const RangeEdge& c, std::ostream* out) { *out << c.Name; }
};

class RangeEdges : public Movement, public ::testing::WithParamInterface<RangeEdge> {};

// A step past the range is not taken: the sprite stays, the tick still redraws, nothing is
// reported, and the opposite key brings it back along its 10-pixel grid.
TEST_P(RangeEdges, StepPastTheRangeIsNotTakenAndTheProgramGoesOn) {
  const RangeEdge& e = GetParam();
  Form->PosX = e.X;
  Form->PosY = e.Y;
  Backend.PostKeyDown(e.Key);
  // Three ticks, each of which tries the same step and refuses it; hence three redraws with the
  // position unchanged.
  RunFor(30);
  ASSERT_TRUE(Loop.Running()) << Backend.Errors().front();
  EXPECT_TRUE(Backend.Errors().empty());
  EXPECT_EQ(Form->PosX.AsDouble(), e.X.AsDouble()) << Where();
  EXPECT_EQ(Form->PosY, e.Y) << Where();
  EXPECT_EQ(Redraws(), 3);

  // The first key must be released, or its timer would go on running and could undo the step back.
  Backend.PostKeyUp(e.Key);
  const int16_t back = e.Key == VkLeft    ? VkRight
                       : e.Key == VkRight ? VkLeft
                       : e.Key == VkUp    ? VkDown
                                          : VkUp;
  Backend.PostKeyDown(back);
  // Exactly one tick of the opposite key. For Bottom it takes 32760 to 32750, which shows that the
  // refused steps did not clamp the position to 32767.
  RunFor(10);
  const double dx = e.Key == VkLeft ? 10 : e.Key == VkRight ? -10 : 0;
  const int dy = e.Key == VkUp ? 10 : e.Key == VkDown ? -10 : 0;
  EXPECT_EQ(Form->PosX.AsDouble(), e.X.AsDouble() + dx) << Where();
  EXPECT_EQ(Form->PosY, e.Y + dy) << Where();
}

// Each start is one step short of crossing: 32760 + 10 = 32770 exceeds 32767, and 2147483640 + 10
// exceeds 2147483647. The horizontal limit is that of int32_t, although NumericVariant itself
// could widen to double.
INSTANTIATE_TEST_SUITE_P(
    Edges, RangeEdges,
    ::testing::Values(RangeEdge{"Bottom", NumericVariant(int16_t{100}), 32760, VkDown},
                      RangeEdge{"Top", NumericVariant(int16_t{100}), -32760, VkUp},
                      RangeEdge{"Right", NumericVariant(NumericVariant::Value{int32_t{2147483640}}),
                                100, VkRight},
                      RangeEdge{"Left", NumericVariant(NumericVariant::Value{int32_t{-2147483640}}),
                                100, VkLeft}),
    [](const auto& info) { return info.param.Name; });

TEST_F(Movement, HeldDownReachesTheBottomOfTheRangeAndStaysThere) {
  Backend.PostKeyDown(VkDown);
  // 3266 ticks of 10 pixels take the sprite from 100 to 32760, the last position on its grid
  // within 16 bits.
  RunFor(3266 * 10);
  EXPECT_EQ(Form->PosY, 32760);
  RunFor(20 * 10);
  ASSERT_TRUE(Loop.Running());
  EXPECT_EQ(Form->PosY, 32760);
  // The 20 further ticks are refused but still redraw: 3266 + 20 = 3286.
  EXPECT_EQ(Redraws(), 3286);
}

struct FocusLoss {
  std::string Name;
  Event Cause;
  // The case's name in test output, instead of its bytes.
  friend void PrintTo(const FocusLoss& c, std::ostream* out) { *out << c.Name; }
};

class FocusLosses : public Movement, public ::testing::WithParamInterface<FocusLoss> {};

TEST_P(FocusLosses, StopEveryRunningTimer) {
  Backend.PostKeyDown(VkRight);
  Backend.PostKeyDown(VkDown);
  // Two ticks of both timers bring the sprite to (120, 120) before the focus goes, so any later
  // step would show.
  RunFor(20);
  Backend.Post(GetParam().Cause);
  RunFor(100);
  EXPECT_FALSE(AnyTimerRunning());
  EXPECT_FALSE(Form->PictureFloor.HasFocus());
  EXPECT_EQ(Form->PosX.AsDouble(), 120);
  EXPECT_EQ(Form->PosY, 120);
  // The keys' releases never reach the floor; the sprite stays put all the same.
  Backend.PostKeyUp(VkRight);
  Backend.PostKeyUp(VkDown);
  RunFor(100);
  EXPECT_EQ(Form->PosX.AsDouble(), 120);
}

// The focus goes by the keyboard, by a click on either of the other panels, and by the whole
// window losing it. The click positions are in window pixels.
INSTANTIATE_TEST_SUITE_P(
    Causes, FocusLosses,
    ::testing::Values(
        FocusLoss{"Tab", {.Kind = EventKind::KeyDown, .KeyCode = VkTab}},
        FocusLoss{"ClickOnMaskPanel", {.Kind = EventKind::MouseDown, .Position = {200, 450}}},
        FocusLoss{"ClickOnSpritePanel", {.Kind = EventKind::MouseDown, .Position = {20, 450}}},
        FocusLoss{"AnotherWindow", {.Kind = EventKind::FocusLost}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(Movement, TabMovesTheFocusAlongTheTabOrderAndArrowsNever) {
  // FocusedPanel may return null, so the lambda gives "none" in that case and the comparison can
  // still print a name.
  auto focused = [&] {
    const PicturePanel* p = Form->FocusedPanel();
    return p == nullptr ? std::string("none") : p->Name();
  };
  struct Step {
    int16_t Key, Shift;
    const char* Expected;
  };
  // The arrows in between must leave the focus alone. Tab wraps from PictureMirror to
  // PictureFloor, and Shift+Tab wraps the other way. The list has to end on PictureFloor, since
  // the arrow pressed afterwards works only there.
  const Step steps[] = {{VkTab, 0, "PictureMain"},         {VkRight, 0, "PictureMain"},
                        {VkTab, 0, "PictureMirror"},       {VkDown, 0, "PictureMirror"},
                        {VkTab, 0, "PictureFloor"},        {VkTab, ShiftMask, "PictureMirror"},
                        {VkTab, ShiftMask, "PictureMain"}, {VkTab, ShiftMask, "PictureFloor"}};
  for (const Step& s : steps) {
    Backend.PostKeyDown(s.Key, s.Shift);
    Backend.PostKeyUp(s.Key, s.Shift);
    RunFor(10);
    EXPECT_EQ(focused(), s.Expected) << "after key " << s.Key << " shift " << s.Shift;
  }
  // The arrows pressed while another panel had the focus moved nothing.
  EXPECT_EQ(Form->PosX.AsDouble(), 100);
  EXPECT_EQ(Form->PosY, 100);
  // Back on the floor, the arrows work again.
  Backend.PostKeyDown(VkLeft);
  // Two ticks to the left: 100 - 20 = 80.
  RunFor(20);
  EXPECT_EQ(Form->PosX.AsDouble(), 80);
}

TEST_F(Movement, FocusShowsOnTheBorderAndNeverOnThePictures) {
  constexpr Color Focus = FocusColor;
  // A copy, so the later comparison is with the floor as it was before the focus moved.
  const Image floorBefore = Floor();
  // The top-left corners of the floor's and the sprite panel's borders.
  const Rect floor = Form->PictureFloor.OuterRect();
  const Rect sprite = Form->PictureMain.OuterRect();
  EXPECT_EQ(Backend.Screen().At(floor.X, floor.Y), Focus);
  EXPECT_NE(Backend.Screen().At(sprite.X, sprite.Y), Focus);
  Backend.PostKeyDown(VkTab);
  RunFor(10);
  EXPECT_NE(Backend.Screen().At(floor.X, floor.Y), Focus);
  EXPECT_EQ(Backend.Screen().At(sprite.X, sprite.Y), Focus);
  EXPECT_TRUE(Floor() == floorBefore);
  EXPECT_TRUE(Backend.Screen() == Form->Frame());
  // Without the window's own focus no panel shows it.
  Backend.Post({.Kind = EventKind::FocusLost});
  RunFor(10);
  EXPECT_NE(Backend.Screen().At(sprite.X, sprite.Y), Focus);
  Backend.Post({.Kind = EventKind::FocusGained});
  RunFor(10);
  // The window remembers which panel had the focus: the highlight returns to the sprite panel, not
  // to the floor.
  EXPECT_EQ(Backend.Screen().At(sprite.X, sprite.Y), Focus);
}

TEST_F(Movement, StalledLoopGetsOneTickNotABurst) {
  Backend.PostKeyDown(VkRight);
  RunFor(10);
  EXPECT_EQ(Form->PosX.AsDouble(), 110);
  // The clock jumps from 10 to 105 ms, past the deadlines at 20, 30 and so on up to 100.
  Backend.Stall(milliseconds{95});
  // Runs what is already due without moving the clock: one tick stands for all the missed ones.
  RunFor(0);
  EXPECT_EQ(Form->PosX.AsDouble(), 120) << "one tick after the stall";
  // The late tick came at 105, so the next is due at 115. This stops at 114, and the last
  // millisecond brings the tick.
  RunFor(9);
  EXPECT_EQ(Form->PosX.AsDouble(), 120);
  RunFor(1);
  EXPECT_EQ(Form->PosX.AsDouble(), 130) << "ticks go on an interval after the stall";
}

TEST_F(Movement, ResizingTheWindowMovesNothing) {
  // A copy of the old frame, while the new one below is only referred to. The old pixels must
  // outlast the resize to be compared.
  const Image before = Form->Frame();
  const Rect floorBefore = Form->PictureFloor.OuterRect();
  Backend.Post({.Kind = EventKind::Resized, .NewSize = {700, 600}});
  RunFor(10);
  const Image& after = Form->Frame();
  ASSERT_EQ(after.Size(), (Size{700, 600}));
  // Goes over the old area only; the pixels added by the larger size are sampled separately below.
  for (int32_t y = 0; y < before.Height(); ++y) {
    for (int32_t x = 0; x < before.Width(); ++x) {
      ASSERT_EQ(after.At(x, y), before.At(x, y)) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(after.At(650, 550), PanelBackColor);
  // Now smaller than the panels' layout. The panels must keep their places and simply be cut off
  // by the window.
  Backend.Post({.Kind = EventKind::Resized, .NewSize = {100, 80}});
  RunFor(10);
  EXPECT_EQ(Form->PictureFloor.OuterRect(), floorBefore);
  EXPECT_TRUE(Backend.Screen() == Form->Frame());
}

TEST_F(Movement, CloseEndsTheLoopWithStatusZeroWhileKeysAreHeld) {
  Backend.PostKeyDown(VkRight);
  RunFor(30);
  Backend.Post({.Kind = EventKind::Quit});
  // Right is still held and would give three more ticks, but the position stays at the 130 reached
  // before Quit.
  RunFor(30);
  EXPECT_FALSE(Loop.Running());
  EXPECT_EQ(Loop.ExitStatus(), 0);
  EXPECT_EQ(Form->PosX.AsDouble(), 130);
}

}  // namespace
}  // namespace scene
