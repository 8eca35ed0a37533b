// An interval timer that ticks on the event loop's thread while it is enabled.
#include "platform/core/Timer.h"

namespace platform {

void Timer::SetInterval(std::chrono::milliseconds interval) {
  Interval_ = interval;
  Deadline_.reset();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == Enabled_) return;
  Enabled_ = enabled;
  Deadline_.reset();
}

void Timer::Arm(EventLoopKey, TimePoint now) {
  // An interval of zero never ticks, as with the classic toolkits.
  if (Enabled_ && !Deadline_ && Interval_.count() > 0) Deadline_ = now + Interval_;
}

bool Timer::TakeDue(EventLoopKey, TimePoint now) {
  if (!Enabled_ || !Deadline_ || now < *Deadline_) return false;
  TimePoint next = *Deadline_ + Interval_;
  if (next <= now) next = now + Interval_;
  Deadline_ = next;
  return true;
}

}  // namespace platform
