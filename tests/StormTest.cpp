// A long random storm of keys, focus changes and clock advances; the invariants hold throughout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>

#include "platform/core/Keys.h"
#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using namespace platform;

// Drives the form with seeded random events on the backend's clock and checks the whole state
// after each one. SetUp wraps the timers' handlers to count ticks and redraws; the test then posts
// an event or changes the form directly, runs the loop for a short time and asserts on position,
// focus and picture.
class Storm : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // Every tick must be one step and exactly one redraw that reaches the screen.
    for (Timer* timer : Form->Timers()) {
      // The capture copies the old handler before the assignment replaces it, so the wrapper calls
      // the original and not itself.
      timer->Tick = [this, timer, tick = timer->Tick] {
        ++Ticks;
        const int before = Backend.PresentCount();
        tick();
        // A tick with no present or with two is only counted here; the test asserts on the counter
        // after each event, where it can name the seed and the event.
        if (Backend.PresentCount() != before + 1) ++TicksWithoutOneRedraw;
        (void)timer;
      };
    }
  }

  bool AnyTimerRunning() const {
    for (const Timer* timer : Form->Timers()) {
      if (timer->Enabled()) return true;
    }
    return false;
  }

  int Ticks = 0;
  int TicksWithoutOneRedraw = 0;
};

TEST_F(Storm, InvariantsHoldAfterEveryEvent) {
  // STORM_SEED replays a reported run; the default keeps the suite repeatable.
  const char* asked = std::getenv("STORM_SEED");
  const uint32_t seed = asked ? static_cast<uint32_t>(std::strtoul(asked, nullptr, 10)) : 1222;
  std::cout << "storm seed " << seed << " (set STORM_SEED to replay another)\n";
  std::mt19937 random(seed);
  // Both ends are inclusive. All draws share one generator, so adding, removing or reordering a
  // pick changes the rest of the run for a given seed.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // The arrows are listed twice, which makes them 8 of the 17 entries.
  const int16_t keys[] = {VkLeft,  VkUp,    VkRight,  VkDown,    VkLeft, VkUp,
                          VkRight, VkDown,  VkShift,  VkControl, VkMenu, VkTab,
                          VkA,     VkSpace, VkEscape, VkReturn,  0};
  constexpr int Events = 20000;
  for (int n = 0; n < Events; ++n) {
    // Values from 72 to 99 match no branch: the clock just advances and the event text stays
    // empty.
    const int what = pick(0, 99);
    std::string event;
    if (what < 60) {
      const int16_t key = keys[pick(0, std::size(keys) - 1)];
      const auto kind = pick(0, 1) ? EventKind::KeyDown : EventKind::KeyUp;
      const int16_t shift = static_cast<int16_t>(pick(0, 3) == 0 ? pick(1, 7) : 0);
      Backend.Post({.Kind = kind, .KeyCode = key, .Shift = shift});
      event = std::string(kind == EventKind::KeyDown ? "key-down " : "key-up ") +
              std::to_string(key) + " shift " + std::to_string(shift);
    } else if (what < 64) {
      Backend.Post({.Kind = pick(0, 1) ? EventKind::FocusLost : EventKind::FocusGained});
      event = "window focus change";
    } else if (what < 68) {
      Backend.Post({.Kind = EventKind::MouseDown, .Position = {pick(0, 531), pick(0, 510)}});
      event = "click";
    } else if (what < 69) {
      Backend.Post({.Kind = EventKind::Resized, .NewSize = {pick(0, 900), pick(0, 900)}});
      event = "resize";
    } else if (what < 70) {
      Backend.Stall(std::chrono::milliseconds{pick(10, 200)});
      event = "stall";
    } else if (what < 71) {
      // Jump close to an end of a range, on the 10-pixel grid.
      const int edge = pick(0, 3);
      // 32760 is the last multiple of 10 that fits in 16 bits (the maximum is 32767), so one more
      // 10-pixel step down would not fit. 2147483640 plays the same part for PosX in 32 bits.
      if (edge == 0) Form->PosY = static_cast<int16_t>(32760 - 10 * pick(0, 3));
      if (edge == 1) Form->PosY = static_cast<int16_t>(-32760 + 10 * pick(0, 3));
      if (edge == 2)
        Form->PosX = NumericVariant(NumericVariant::Value{2147483640 - 10 * pick(0, 3)});
      if (edge == 3)
        Form->PosX = NumericVariant(NumericVariant::Value{-2147483640 + 10 * pick(0, 3)});
      // The position was set directly, so the floor must be redrawn to match it before the
      // comparison below.
      Form->DrawSprite();
      event = "jump to an edge";
    } else if (what < 72) {
      Form->PosX = NumericVariant(int16_t{100});
      Form->PosY = 100;
      Form->DrawSprite();
      event = "jump home";
    }
    Loop.RunUntil(Backend.Now() + std::chrono::milliseconds{pick(0, 30)});

    const std::string where = "seed " + std::to_string(seed) + ", event " + std::to_string(n) +
                              " (" + event + "), position (" +
                              std::to_string(Form->PosX.AsDouble()) + ", " +
                              std::to_string(Form->PosY) + ")";
    ASSERT_TRUE(Loop.Running()) << where << ": " << Backend.Errors().front();
    // Must come before the ToInt32 call further down, which needs a value in this range.
    ASSERT_TRUE(Form->PosX.FitsInt32()) << where;
    ASSERT_EQ(static_cast<int64_t>(Form->PosX.AsDouble()) % 10, 0) << where;
    ASSERT_EQ(Form->PosY % 10, 0) << where;
    ASSERT_EQ(TicksWithoutOneRedraw, 0) << where;
    ASSERT_TRUE(!AnyTimerRunning() || Form->PictureFloor.HasFocus())
        << where << ": a timer runs while the floor lacks the focus";
    {
      // The expected picture is built from the position alone, so anything left behind by earlier
      // moves shows up as a difference.
      const Image& expected = FullRestore(Form->PosX.ToInt32(), Form->PosY);
      ASSERT_TRUE(Floor() == expected) << where << ": " << FirstDifference(Floor(), expected);
    }
  }
  EXPECT_TRUE(Backend.Errors().empty());
  std::cout << "storm: " << Events << " events, " << Ticks << " ticks\n";
  // Guards against an empty pass: with hardly any ticks, the checks above would prove little.
  EXPECT_GT(Ticks, 1000) << "the storm should move the sprite a lot";
}

}  // namespace
}  // namespace scene
