// Interval timers: ticks on schedule without drift, phase kept, one tick after a stall.
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(Timer, TicksOnItsOwnScheduleWhateverTheWakeUps) {
  struct Case {
    const char* Name;
    std::vector<int> WakeUps;  // ms after enabling
    std::vector<int> TicksAt;  // the wake-ups that tick
    int NextDeadline;          // ms after enabling, after the last wake-up
  };
  const Case cases[] = {
      {"OnTime", {10, 20, 30}, {10, 20, 30}, 40},
      {"EarlyWakeUpDoesNotTick", {9, 10}, {10}, 20},
      // Late wake-ups do not push the schedule back: no drift.
      {"LateWakeUpsKeepThePhase", {13, 23, 31}, {13, 23, 31}, 40},
      // A loop that fell a whole interval behind ticks once and goes on from then.
      {"StallGivesOneTick", {10, 57, 58}, {10, 57}, 67},
      {"StallOfExactlyOneInterval", {10, 30}, {10, 30}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TimePoint start{std::chrono::hours{1}};
    Timer timer(milliseconds{10});
    timer.SetEnabled(true);
    timer.Arm(start);
    std::vector<int> ticked;
    for (int at : c.WakeUps) {
      if (timer.TakeDue(start + milliseconds{at})) ticked.push_back(at);
    }
    EXPECT_EQ(ticked, c.TicksAt);
    ASSERT_TRUE(timer.Deadline().has_value());
    EXPECT_EQ(*timer.Deadline() - start, milliseconds{c.NextDeadline});
  }
}

TEST(Timer, EnablingARunningTimerKeepsItsPhaseAndDisablingForgetsIt) {
  const TimePoint start{std::chrono::hours{1}};
  Timer timer(milliseconds{10});
  timer.SetEnabled(true);
  timer.Arm(start);
  timer.SetEnabled(true);
  timer.Arm(start + milliseconds{7});
  EXPECT_EQ(*timer.Deadline() - start, milliseconds{10});

  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Deadline().has_value());
  EXPECT_FALSE(timer.TakeDue(start + milliseconds{10}));
  timer.SetEnabled(true);
  timer.Arm(start + milliseconds{12});
  EXPECT_EQ(*timer.Deadline() - start, milliseconds{22});
}

TEST(Timer, ZeroIntervalNeverTicks) {
  Timer timer;
  timer.SetEnabled(true);
  timer.Arm(TimePoint{});
  EXPECT_FALSE(timer.Deadline().has_value());
  EXPECT_FALSE(timer.TakeDue(TimePoint{std::chrono::hours{1}}));
}

}  // namespace
}  // namespace platform
