// The one-threaded event loop: it sleeps until the next event or due timer, then delivers it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Backend.h"
#include "platform/core/Window.h"

namespace platform {

class EventLoop {
 public:
  EventLoop(Window& window, Backend& backend) : Window_(window), Backend_(backend) {}

  // Creates the window, raises its load event and shows it. Returns false when that failed;
  // the error has then been reported and ExitStatus() is 1.
  bool Start();
  // Delivers events and ticks until the window is closed or a handler fails; returns the exit
  // status: 0 after a close, 1 after an error.
  int Run();
  // Delivers everything due until `until` on the backend's clock, then returns (for a virtual
  // clock); stops early when the window is closed or a handler fails.
  void RunUntil(TimePoint until);
  // Delivers the events the backend has and the timers due now, without waiting, and returns
  // when to call it again: when the next timer is due, or up to `slack` later where that lets
  // one call take timers due close together (none held up by more than half its interval);
  // nothing when no timer is enabled or the loop has ended. For a backend that runs the loop
  // from its own callbacks (Backend::RunLoop); a handler that posts events to the backend
  // while the last timers tick leaves them for the next call.
  std::optional<TimePoint> Deliver(Clock::duration slack = Clock::duration::zero());

  bool Running() const { return !ExitStatus_; }
  std::optional<int> ExitStatus() const { return ExitStatus_; }

 private:
  // One pass: wait for an event or the next due timer (or `limit`), then deliver what came.
  // Returns whether an event came.
  bool Step(std::optional<TimePoint> limit);
  // The earliest deadline of the enabled timers, starting those just enabled from `now`.
  std::optional<TimePoint> NextDeadline(TimePoint now);
  void FireDueTimers();
  // Runs a handler; an error that leaves it is reported once and ends the loop with status 1.
  void Invoke(const std::function<void()>& handler);

  Window& Window_;
  Backend& Backend_;
  std::optional<int> ExitStatus_;
};

// Builds the window with `makeWindow`, runs it on `backend`, and returns the exit status. An
// error while building, starting or running is reported once through the backend. When the
// backend runs the loop from its own callbacks (Backend::RunLoop), it keeps the window and the
// loop, and this returns nothing at once.
std::optional<int> RunApplication(Backend& backend,
                                  const std::function<std::unique_ptr<Window>()>& makeWindow);
// The same for the program's main, which hands its backend over: one that runs the loop from
// its own callbacks lives on after the return, which is then 0, for as long as the runtime
// (in a web page, the page: the program's main returns and leaves the runtime running).
int RunApplication(std::unique_ptr<Backend> backend,
                   const std::function<std::unique_ptr<Window>()>& makeWindow);

}  // namespace platform
