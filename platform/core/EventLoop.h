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

  bool Running() const { return !ExitStatus_; }
  std::optional<int> ExitStatus() const { return ExitStatus_; }

 private:
  // One pass: wait for an event or the next due timer (or `limit`), then deliver what came.
  // Returns whether an event came.
  bool Step(std::optional<TimePoint> limit);
  void FireDueTimers();
  // Runs a handler; an error that leaves it is reported once and ends the loop with status 1.
  void Invoke(const std::function<void()>& handler);

  Window& Window_;
  Backend& Backend_;
  std::optional<int> ExitStatus_;
};

// Builds the window with `makeWindow`, runs it on `backend`, and returns the exit status. An
// error while building, starting or running is reported once through the backend.
int RunApplication(Backend& backend, const std::function<std::unique_ptr<Window>()>& makeWindow);

}  // namespace platform
