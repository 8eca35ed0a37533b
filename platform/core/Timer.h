// An interval timer that ticks on the event loop's thread while it is enabled.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/core/Backend.h"
#include "platform/core/EventLoopKey.h"

namespace platform {

class Timer {
 public:
  explicit Timer(std::chrono::milliseconds interval = std::chrono::milliseconds{0})
      : Interval_(interval) {}

  std::chrono::milliseconds Interval() const { return Interval_; }
  void SetInterval(std::chrono::milliseconds interval);

  bool Enabled() const { return Enabled_; }
  // Enabling a running timer keeps its phase; disabling forgets it.
  void SetEnabled(bool enabled);

  // Raised once each time the interval has passed while the timer is enabled.
  std::function<void()> Tick;

  // The next tick's time; nothing while disabled or not yet started.
  std::optional<TimePoint> Deadline() const { return Deadline_; }

  // The event loop's side.
  //
  // Starts counting from `now` when the timer was just enabled.
  void Arm(EventLoopKey, TimePoint now);
  // Whether a tick is due at `now`; if so, schedules the next one. Each deadline is the previous
  // one plus the interval, so ticks do not drift; a timer that fell a whole interval behind
  // ticks once and goes on from `now` instead of catching up with a burst.
  bool TakeDue(EventLoopKey, TimePoint now);

 private:
  std::chrono::milliseconds Interval_;
  bool Enabled_ = false;
  std::optional<TimePoint> Deadline_;
};

}  // namespace platform
