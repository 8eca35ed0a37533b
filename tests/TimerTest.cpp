// Interval timers: ticks on schedule without drift, phase kept, one tick after a stall.
#include "platform/core/Timer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/core/EventLoop.h"
#include "platform/headless/HeadlessBackend.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// One timer in a started window on the virtual clock, where the test chooses when the loop
// wakes up: a wake-up at a time is the clock stalled until then and the loop run once.
class TimerOnTheLoop : public testing::Test {
 protected:
  explicit TimerOnTheLoop(milliseconds interval = milliseconds{10}) : Ticker(interval) {}

  void SetUp() override {
    Window.AddTimer(Ticker);
    Ticker.Tick = [this] { Ticks.push_back(static_cast<int>(SinceStart().count())); };
    ASSERT_TRUE(Loop.Start());
    Start = Backend.Now();
  }

  milliseconds SinceStart() {
    return std::chrono::duration_cast<milliseconds>(Backend.Now() - Start);
  }
  // Lets the loop see the timer (it starts counting when the loop next looks at it).
  void Enable() {
    Ticker.SetEnabled(true);
    Loop.RunUntil(Backend.Now());
  }
  void WakeUpAt(int ms) {
    Backend.Stall(Start + milliseconds{ms} - Backend.Now());
    Loop.RunUntil(Backend.Now());
  }
  // When the next tick is due, in ms after the start.
  int NextDeadline() const {
    EXPECT_TRUE(Ticker.Deadline().has_value());
    return Ticker.Deadline()
               ? static_cast<int>(
                     std::chrono::duration_cast<milliseconds>(*Ticker.Deadline() - Start).count())
               : -1;
  }

  HeadlessBackend Backend;
  platform::Window Window{"Timers", 150, 150};
  Timer Ticker;
  EventLoop Loop{Window, Backend};
  TimePoint Start;
  std::vector<int> Ticks;  // ms after the start
};

struct Schedule {
  const char* Name;
  std::vector<int> WakeUps;  // ms after enabling
  std::vector<int> TicksAt;  // the wake-ups that tick
  int NextDeadline;          // ms after enabling, after the last wake-up
  // The case's name in test output, instead of its bytes.
  friend void PrintTo(const Schedule& c, std::ostream* out) { *out << c.Name; }
};

class TimerSchedule : public TimerOnTheLoop, public testing::WithParamInterface<Schedule> {};

TEST_P(TimerSchedule, TicksOnItsOwnScheduleWhateverTheWakeUps) {
  const Schedule& s = GetParam();
  Enable();
  for (int at : s.WakeUps) WakeUpAt(at);
  EXPECT_EQ(Ticks, s.TicksAt);
  EXPECT_EQ(NextDeadline(), s.NextDeadline);
}

INSTANTIATE_TEST_SUITE_P(
    WakeUps, TimerSchedule,
    testing::Values(Schedule{"OnTime", {10, 20, 30}, {10, 20, 30}, 40},
                    Schedule{"EarlyWakeUpDoesNotTick", {9, 10}, {10}, 20},
                    // Late wake-ups do not push the schedule back: no drift.
                    Schedule{"LateWakeUpsKeepThePhase", {13, 23, 31}, {13, 23, 31}, 40},
                    // A loop that fell a whole interval behind ticks once and goes on from then.
                    Schedule{"StallGivesOneTick", {10, 57, 58}, {10, 57}, 67},
                    Schedule{"StallOfExactlyOneInterval", {10, 30}, {10, 30}, 40}),
    [](const testing::TestParamInfo<Schedule>& info) { return info.param.Name; });

TEST_F(TimerOnTheLoop, EnablingARunningTimerKeepsItsPhaseAndDisablingForgetsIt) {
  Enable();
  Ticker.SetEnabled(true);
  WakeUpAt(7);
  EXPECT_EQ(NextDeadline(), 10);

  Ticker.SetEnabled(false);
  EXPECT_FALSE(Ticker.Deadline().has_value());
  WakeUpAt(10);
  EXPECT_TRUE(Ticks.empty());
  Ticker.SetEnabled(true);
  WakeUpAt(12);
  EXPECT_EQ(NextDeadline(), 22);
}

class ZeroIntervalTimer : public TimerOnTheLoop {
 protected:
  ZeroIntervalTimer() : TimerOnTheLoop(milliseconds{0}) {}
};

TEST_F(ZeroIntervalTimer, NeverTicks) {
  Enable();
  Loop.RunUntil(Start + std::chrono::hours{1});
  EXPECT_FALSE(Ticker.Deadline().has_value());
  EXPECT_TRUE(Ticks.empty());
}

}  // namespace
}  // namespace platform
