// The event loop's start-up order and its one place for errors that leave a handler.
#include "platform/core/EventLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/headless/HeadlessBackend.h"
#include "platform/picture/PictureDecoder.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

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
  bool shownDuringLoad = true;
  Size sizeDuringLoad;
  window.Load = [&] {
    shownDuringLoad = backend.Shown();
    sizeDuringLoad = backend.ClientSize();
  };
  EventLoop loop(window, backend);
  ASSERT_TRUE(loop.Start());
  EXPECT_FALSE(shownDuringLoad);
  EXPECT_EQ(sizeDuringLoad, (Size{100, 100}));
  EXPECT_TRUE(backend.Shown());
  EXPECT_EQ(backend.PresentCount(), 1) << "the first showing puts the whole frame on screen";
}

TEST(EventLoop, AnErrorLeavingAHandlerIsReportedOnceAndEndsWithStatusOne) {
  struct Case {
    const char* Name;
    bool InLoad;
  };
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
      if (c.InLoad) throw std::runtime_error("load failed");
      window.Ticker.SetEnabled(true);
    };
    EventLoop loop(window, backend);
    const bool started = loop.Start();
    EXPECT_EQ(started, !c.InLoad);
    loop.RunUntil(backend.Now() + milliseconds{100});
    EXPECT_FALSE(loop.Running());
    EXPECT_EQ(loop.ExitStatus(), 1);
    ASSERT_EQ(backend.Errors().size(), 1u);
    EXPECT_EQ(backend.Errors()[0], c.InLoad ? "load failed" : "overflow in the tick");
    EXPECT_EQ(ticks, c.InLoad ? 0 : 1) << "nothing runs after the error";
  }
}

TEST(EventLoop, AWindowThatCannotBeBuiltIsReportedOnce) {
  HeadlessBackend backend;
  const int status = RunApplication(backend, []() -> std::unique_ptr<Window> {
    throw PictureError("floor.jpg: damaged JPEG data");
  });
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
  EXPECT_THROW(loop.Run(), std::logic_error);
  EXPECT_THROW(backend.WaitEvent(std::nullopt), std::logic_error);
}

TEST(EventLoop, AWindowSystemFailureWhileWaitingIsReportedOnce) {
  // A backend whose window was destroyed by another program while the loop waited.
  class FailingBackend : public HeadlessBackend {
   public:
    std::optional<Event> WaitEvent(std::optional<TimePoint>) override {
      throw std::runtime_error("the window was closed by another program");
    }
  };
  FailingBackend backend;
  EXPECT_EQ(RunApplication(backend, [] { return std::make_unique<TestWindow>(); }), 1);
  ASSERT_EQ(backend.Errors().size(), 1u);
  EXPECT_EQ(backend.Errors().front(), "the window was closed by another program");
}

TEST(EventLoop, CloseEndsWithStatusZero) {
  HeadlessBackend backend;
  backend.Post({.Kind = EventKind::Quit});
  EXPECT_EQ(RunApplication(backend,
                           [] {
                             auto window = std::make_unique<TestWindow>();
                             window->Ticker.Tick = [] {};
                             window->Ticker.SetEnabled(true);
                             return window;
                           }),
            0);
  EXPECT_TRUE(backend.Errors().empty());
}

}  // namespace
}  // namespace platform
