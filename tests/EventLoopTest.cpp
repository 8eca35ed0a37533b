// The event loop's start-up order, its one place for errors that leave a handler, and the loop
// run without waiting by a backend's own callbacks.
#include "platform/core/EventLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/picture/PictureDecoder.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// A design size of 1500 twips comes out as 100 pixels, 15 to the pixel, which the load test relies
// on. Panel and Ticker are members, so they are already built when the constructor body hands them
// to AddPanel and AddTimer.
class TestWindow : public Window {
 public:
  TestWindow() : Window("Test", 1500, 1500) {
    Panel.Move(0, 0, 600, 600);
    AddPanel(Panel);
    AddTimer(Ticker);
  }
  PicturePanel Panel{"Panel"};
  Timer Ticker{milliseconds{10}};
};

TEST(EventLoop, RaisesLoadAfterTheWindowExistsAndBeforeItIsShown) {
  HeadlessBackend backend;
  TestWindow window;
  // Starts as true so that the check below also fails if Load is never raised.
  bool shownDuringLoad = true;
  Size sizeDuringLoad;
  window.Load = [&] {
    shownDuringLoad = backend.Shown();
    sizeDuringLoad = backend.ClientSize();
  };
  EventLoop loop(window, backend);
  ASSERT_TRUE(loop.Start());
  EXPECT_FALSE(shownDuringLoad);
  // 1500 twips at 15 to the pixel give 100, so the backend already has its final size while Load
  // runs.
  EXPECT_EQ(sizeDuringLoad, (Size{100, 100}));
  EXPECT_TRUE(backend.Shown());
  EXPECT_EQ(backend.PresentCount(), 1) << "the first showing puts the whole frame on screen";
}

TEST(EventLoop, AnErrorLeavingAHandlerIsReportedOnceAndEndsWithStatusOne) {
  struct Case {
    const char* Name;
    bool InLoad;
  };
  // The same error path is entered from two places: a timer's handler once the loop is running,
  // and Load while Start is still at work.
  for (const Case& c : {Case{"tick", false}, Case{"load", true}}) {
    SCOPED_TRACE(c.Name);
    HeadlessBackend backend;
    TestWindow window;
    int ticks = 0;
    window.Ticker.Tick = [&] {
      ++ticks;
      throw std::overflow_error("overflow in the tick");
    };
    window.Load = [&] {
      // The throw comes before the timer is enabled, so in this case no tick can ever become due
      // and the count below stays 0.
      if (c.InLoad) throw std::runtime_error("load failed");
      window.Ticker.SetEnabled(true);
    };
    EventLoop loop(window, backend);
    const bool started = loop.Start();
    // An error in Load makes Start return false; an error in a tick comes later, after Start has
    // returned true.
    EXPECT_EQ(started, !c.InLoad);
    // 100 ms leave room for ten ticks of the 10 ms timer, so a count of 1 shows that the first
    // error stopped the loop. After a failed Start the call must return without running anything.
    loop.RunUntil(backend.Now() + milliseconds{100});
    EXPECT_FALSE(loop.Running());
    EXPECT_EQ(loop.ExitStatus(), 1);
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(backend.Errors().size(), 1u);
    EXPECT_EQ(backend.Errors()[0], c.InLoad ? "load failed" : "overflow in the tick");
    EXPECT_EQ(ticks, c.InLoad ? 0 : 1) << "nothing runs after the error";
  }
}

TEST(EventLoop, AWindowThatCannotBeBuiltIsReportedOnce) {
  HeadlessBackend backend;
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void, which cannot serve as a window factory.
  const std::optional<int> status = RunApplication(backend, []() -> std::unique_ptr<Window> {
    throw PictureError("floor.jpg: damaged JPEG data");
  });
  // The status is an optional, so this fails for an empty one as well as for another number.
  EXPECT_EQ(status, 1);
  ASSERT_EQ(backend.Errors().size(), 1u);
  EXPECT_EQ(backend.Errors()[0], "floor.jpg: damaged JPEG data");
  EXPECT_FALSE(backend.Shown());
}

// Nothing posted and nothing due: a real backend would sleep until the user did something, but
// nothing can come on the headless one, so the wait fails loudly rather than spinning.
TEST(EventLoop, RunWithNothingToWaitForFailsOnTheHeadlessBackend) {
  HeadlessBackend backend;
  TestWindow window;
  EventLoop loop(window, backend);
  ASSERT_TRUE(loop.Start());
  // The logic_error passes out of Run to the caller; it does not become an exit status.
  EXPECT_THROW(loop.Run(), std::logic_error);
  // Asking the backend directly, with no deadline, gives the same exception type, so the failure
  // belongs to the wait and not to the loop's own bookkeeping.
  EXPECT_THROW(backend.WaitEvent(std::nullopt), std::logic_error);
}

TEST(EventLoop, AWindowSystemFailureWhileWaitingIsReportedOnce) {
  // A backend whose window was destroyed by another program while the loop waited.
  class FailingBackend : public HeadlessBackend {
   public:
    // Throws on every wait, whatever the deadline, so the loop fails the first time it has to
    // wait. The other behaviour, the error list included, is inherited.
    std::optional<Event> WaitEvent(std::optional<TimePoint>) override {
      throw std::runtime_error("the window was closed by another program");
    }
  };
  FailingBackend backend;
  // The runtime_error from the wait is turned into status 1 and one reported message, just like an
  // error that leaves a handler.
  EXPECT_EQ(RunApplication(backend, [] { return std::make_unique<TestWindow>(); }), 1);
  ASSERT_EQ(backend.Errors().size(), 1u);
  EXPECT_EQ(backend.Errors().front(), "the window was closed by another program");
}

TEST(EventLoop, CloseEndsWithStatusZero) {
  HeadlessBackend backend;
  // Posted before the application exists, so the event must survive start-up and be found by the
  // loop when it begins to run.
  backend.Post({.Kind = EventKind::Quit});
  EXPECT_EQ(RunApplication(backend,
                           [] {
                             auto window = std::make_unique<TestWindow>();
                             window->Ticker.Tick = [] {};
                             // The enabled timer would keep the loop supplied with ticks, so Quit
                             // has to end it while a deadline is still pending.
                             window->Ticker.SetEnabled(true);
                             return window;
                           }),
            0);
  EXPECT_TRUE(backend.Errors().empty());
}

// A backend that cannot wait, as a web page's: it runs the loop itself through Deliver, which
// must never move its virtual clock (the headless backend's wait would).
class DeliveringBackend : public HeadlessBackend {
 public:
  // Stores what is needed to run the loop later and returns at once. The empty result means that
  // there is no exit status yet, and RunApplication passes it on to its caller.
  std::optional<int> RunLoop(EventLoop& loop, std::shared_ptr<void> parts) override {
    Loop = &loop;
    Parts = std::move(parts);
    return std::nullopt;
  }
  // One call of the backend's callback: what the loop delivered, and the next deadline.
  std::optional<TimePoint> Deliver(Clock::duration slack = Clock::duration::zero()) {
    const TimePoint before = Now();
    const std::optional<TimePoint> next = Loop->Deliver(slack);
    EXPECT_EQ(Now(), before) << "the loop waited";
    return next;
  }
  // Not owned, and null until RunLoop has been called; it stays usable only as long as Parts is
  // held.
  EventLoop* Loop = nullptr;
  // Keeps the loop's objects alive after RunApplication has returned. As a member of the derived
  // class it is released before the HeadlessBackend base is destroyed.
  std::shared_ptr<void> Parts;
};

// The window of TestWindow that writes down what reaches it, in order.
class RecordingWindow : public TestWindow {
 public:
  // The handlers capture this, so the object must stay at one address; the fixture creates it on
  // the heap for that reason. All of them append to Seen, which makes the order across keys and
  // both timers comparable as one list.
  RecordingWindow() {
    Panel.KeyDown = [this](int16_t& code, int16_t) {
      Seen.push_back("down " + std::to_string(code));
    };
    Panel.KeyUp = [this](int16_t& code, int16_t) { Seen.push_back("up " + std::to_string(code)); };
    Ticker.Tick = [this] { Seen.push_back("tick"); };
    AddTimer(Other);
    Other.Tick = [this] { Seen.push_back("other"); };
    // Only Ticker starts with the window. Other stays off until a test gives it an interval and
    // enables it.
    Load = [this] { Ticker.SetEnabled(true); };
  }
  Timer Other;
  std::vector<std::string> Seen;
};

class DeliverWithoutWaiting : public testing::Test {
 protected:
  // Runs the application up to the point where the backend takes over, then makes the first pass
  // by hand. A fatal failure here keeps the test body from running on null pointers.
  void SetUp() override {
    const std::optional<int> status = RunApplication(Backend, [this] {
      auto window = std::make_unique<RecordingWindow>();
      // Ownership goes to RunApplication with the return value; this raw pointer gives the tests
      // access to the window while the backend holds the parts.
      Window = window.get();
      return window;
    });
    ASSERT_FALSE(status) << "the backend runs the loop";
    ASSERT_NE(Backend.Loop, nullptr);
    ASSERT_NE(Backend.Parts, nullptr) << "the backend keeps what the loop runs";
    // Taken before the first pass. The clock moves only when a test stalls it, so the timer's
    // deadline is exactly 10 ms after this moment.
    Start = Backend.Now();
    ASSERT_EQ(Backend.Deliver(), At(10)) << "the first pass starts the timer enabled in Load";
  }

  // Turns milliseconds since the start of the test into a time on the backend's clock, so that
  // deadlines read as plain numbers.
  TimePoint At(int ms) const { return Start + milliseconds{ms}; }

  DeliveringBackend Backend;
  RecordingWindow* Window = nullptr;
  TimePoint Start;
};

TEST_F(DeliverWithoutWaiting, DeliversEventsInOrderThenDueTicksAndReturnsTheNextDeadline) {
  Backend.PostKeyDown(37);
  Backend.PostKeyDown(39);
  EXPECT_EQ(Backend.Deliver(), At(10)) << "nothing due yet: the tick's deadline";
  EXPECT_EQ(Window->Seen, (std::vector<std::string>{"down 37", "down 39"}));

  // Moves the clock to 10 ms without running the loop, so the tick is due when the key-up arrives.
  // The key-up still comes first, and the next deadline is 20.
  Backend.Stall(milliseconds{10});
  Backend.PostKeyUp(37);
  EXPECT_EQ(Backend.Deliver(), At(20));
  EXPECT_EQ(Window->Seen, (std::vector<std::string>{"down 37", "down 39", "up 37", "tick"}));

  // The clock is now at 14 ms, short of 20. A backend may call too early, and that must neither
  // deliver the tick nor shift its deadline.
  Backend.Stall(milliseconds{4});
  EXPECT_EQ(Backend.Deliver(), At(20)) << "called early: nothing delivered, the same deadline";
  EXPECT_EQ(Window->Seen.size(), 4u);
}

// One row of the slack table. The second timer is due at 3 + OtherIntervalMs on the clock that
// starts with the fixture, so an interval of 10 gives 13.
struct SlackCase {
  const char* Name;
  int OtherIntervalMs;  // the second timer, started 3 ms after the first (10 ms, due at 10)
  int SlackMs;
  int WakeAtMs;                        // what Deliver returns
  std::vector<std::string> Delivered;  // by the call at that time
};

class DeliverWithSlack : public DeliverWithoutWaiting,
                         public testing::WithParamInterface<SlackCase> {};

TEST_P(DeliverWithSlack, TakesTimersDueCloseTogetherInOneCallWithoutLosingATick) {
  const SlackCase& c = GetParam();
  const milliseconds slack{c.SlackMs};
  // Three milliseconds pass with nothing due. Other is enabled only afterwards, so its interval
  // counts from 3 and not from 0.
  Backend.Stall(milliseconds{3});
  Window->Other.SetInterval(milliseconds{c.OtherIntervalMs});
  Window->Other.SetEnabled(true);
  EXPECT_EQ(Backend.Deliver(slack), At(c.WakeAtMs));
  // Advances exactly to the time that Deliver asked for, as a backend's own timer would: for a
  // wake at 13, from 3 by 10 ms.
  Backend.Stall(At(c.WakeAtMs) - Backend.Now());
  // The returned deadline does not matter here; the call is made for the ticks that it records.
  Backend.Deliver(slack);
  EXPECT_EQ(Window->Seen, c.Delivered);
}

// With deadlines 10 and 13, a slack of 5 lets the first tick wait until 13, so both arrive
// together. Slacks of 0 and 2 do not bridge the gap of 3, so the wake stays at 10. In the last row
// Other is due at 3 + 4 = 7, and half of its 4 ms interval caps the slack at 2. It may wait until
// 9, which is before 10, so the wake is at 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliverWithSlack,
    testing::Values(SlackCase{"TwoTimersThreeMsApartInOne", 10, 5, 13, {"tick", "other"}},
                    SlackCase{"NoSlackTheFirstDeadline", 10, 0, 10, {"tick"}},
                    SlackCase{"AGapWiderThanTheSlack", 10, 2, 10, {"tick"}},
                    // The 4 ms timer, due at 7, may wait 2 ms only: not until 10.
                    SlackCase{"HalfAnIntervalAtMost", 4, 5, 7, {"other"}}),
    [](const testing::TestParamInfo<SlackCase>& info) { return std::string(info.param.Name); });

TEST_F(DeliverWithoutWaiting, ReturnsNoDeadlineWhileNoTimerRuns) {
  // Disabled from outside any handler; the next pass must already leave the timer's old deadline
  // out.
  Window->Ticker.SetEnabled(false);
  EXPECT_EQ(Backend.Deliver(), std::nullopt);
  Backend.PostKeyDown(38);
  // A key is delivered without any timer running, and delivering it creates no deadline.
  EXPECT_EQ(Backend.Deliver(), std::nullopt);
  EXPECT_EQ(Window->Seen, (std::vector<std::string>{"down 38"}));
  // A timer enabled by a handler counts from the time it was delivered.
  Window->Panel.KeyUp = [this](int16_t&, int16_t) { Window->Ticker.SetEnabled(true); };
  Backend.Stall(milliseconds{3});
  Backend.PostKeyUp(38);
  // The key-up is delivered at 3 ms, so the tick is due at 3 + 10 = 13. The timer's earlier
  // deadline of 10 has no effect.
  EXPECT_EQ(Backend.Deliver(), At(13));
}

TEST_F(DeliverWithoutWaiting, AnErrorIsReportedOnceAndEndsTheLoop) {
  Window->Ticker.Tick = [] { throw std::runtime_error("the tick failed"); };
  Backend.Stall(milliseconds{10});
  // Events go before due ticks, so this key is still recorded before the tick throws in the same
  // pass.
  Backend.PostKeyDown(37);
  EXPECT_EQ(Backend.Deliver(), std::nullopt);
  // An empty deadline is also what a loop without timers returns, so the exit status is what shows
  // that the loop has ended.
  EXPECT_EQ(Backend.Loop->ExitStatus(), 1);
  Backend.PostKeyDown(39);
  Backend.Stall(milliseconds{10});
  // The backend may call once more after the end. A key is waiting and another interval has
  // passed, yet nothing may be delivered and no second error reported.
  EXPECT_EQ(Backend.Deliver(), std::nullopt);
  EXPECT_EQ(Window->Seen, (std::vector<std::string>{"down 37"})) << "nothing after the error";
  EXPECT_EQ(Backend.Errors(), (std::vector<std::string>{"the tick failed"}));
}

TEST_F(DeliverWithoutWaiting, CloseEndsWithStatusZeroAndLeavesTheRestUndelivered) {
  Backend.PostKeyDown(37);
  // Placed between two keys: the one before it reaches the window, the one after it does not.
  Backend.Post({.Kind = EventKind::Quit});
  Backend.PostKeyDown(39);
  // Ticker is still enabled, but a closed loop asks for no further call.
  EXPECT_EQ(Backend.Deliver(), std::nullopt);
  EXPECT_EQ(Backend.Loop->ExitStatus(), 0);
  EXPECT_EQ(Window->Seen, (std::vector<std::string>{"down 37"}));
  EXPECT_TRUE(Backend.Errors().empty());
}

}  // namespace
}  // namespace platform
