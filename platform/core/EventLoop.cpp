// The one-threaded event loop: it sleeps until the next event or due timer, then delivers it.
#include "platform/core/EventLoop.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace platform {

namespace {

// std::bad_alloc's own text ("std::bad_alloc") means nothing to a user.
constexpr const char* OutOfMemory = "out of memory";

}  // namespace

bool EventLoop::Start() {
  Invoke([this] {
    Window_.Open(EventLoopKey{}, Backend_);
    Window_.Show(EventLoopKey{});
  });
  return Running();
}

int EventLoop::Run() {
  while (Running()) Step(std::nullopt);
  return *ExitStatus_;
}

void EventLoop::RunUntil(TimePoint until) {
  while (Running() && Backend_.Now() < until) Step(until);
  // Events posted for the final instant are still delivered.
  while (Running() && Step(Backend_.Now())) {
  }
}

std::optional<TimePoint> EventLoop::Deliver(Clock::duration slack) {
  while (Running() && Step(Backend_.Now())) {
  }
  if (!Running()) return std::nullopt;
  std::optional<TimePoint> wake = NextDeadline(Backend_.Now());
  if (!wake || slack <= Clock::duration::zero()) return wake;
  // Takes in the next deadline while every timer due by then is held up by no more than its
  // share of the slack: at most half its interval, so that none ever loses a tick.
  for (;;) {
    std::optional<TimePoint> bound, next;
    for (const Timer* timer : Window_.Timers()) {
      const std::optional<TimePoint> due = timer->Deadline();
      if (!due) continue;
      if (*due <= *wake) {
        const Clock::duration tolerance = std::min<Clock::duration>(slack, timer->Interval() / 2);
        if (!bound || *due + tolerance < *bound) bound = *due + tolerance;
      } else if (!next || *due < *next) {
        next = due;
      }
    }
    if (!next || *next > *bound) return wake;
    wake = next;
  }
}

std::optional<TimePoint> EventLoop::NextDeadline(TimePoint now) {
  std::optional<TimePoint> deadline;
  for (Timer* timer : Window_.Timers()) {
    timer->Arm(EventLoopKey{}, now);
    if (auto due = timer->Deadline(); due && (!deadline || *due < *deadline)) deadline = due;
  }
  return deadline;
}

bool EventLoop::Step(std::optional<TimePoint> limit) {
  std::optional<TimePoint> deadline = NextDeadline(Backend_.Now());
  if (limit && (!deadline || *limit < *deadline)) deadline = limit;
  // The window system can fail while the loop waits (the window destroyed by another
  // program): that is reported like a handler's error. A wait that can never end is a fault
  // of the program and goes on up.
  std::optional<Event> event;
  try {
    event = Backend_.WaitEvent(deadline);
  } catch (const std::runtime_error& error) {
    Backend_.ReportError(error.what());
    ExitStatus_ = 1;
    return false;
  } catch (const std::bad_alloc&) {
    Backend_.ReportError(OutOfMemory);
    ExitStatus_ = 1;
    return false;
  }
  if (event) {
    if (event->Kind == EventKind::Quit) {
      ExitStatus_ = 0;
      return true;
    }
    Invoke([&] { Window_.HandleEvent(EventLoopKey{}, *event); });
    FireDueTimers();
    return true;
  }
  FireDueTimers();
  return false;
}

void EventLoop::FireDueTimers() {
  const TimePoint now = Backend_.Now();
  for (Timer* timer : Window_.Timers()) {
    if (!Running()) return;
    // A timer enabled by the event just delivered starts counting now.
    timer->Arm(EventLoopKey{}, now);
    if (timer->TakeDue(EventLoopKey{}, now) && timer->Tick) Invoke(timer->Tick);
  }
}

void EventLoop::Invoke(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    Backend_.ReportError(OutOfMemory);
    ExitStatus_ = 1;
  } catch (const std::exception& error) {
    Backend_.ReportError(error.what());
    ExitStatus_ = 1;
  } catch (...) {
    Backend_.ReportError("unexpected error");
    ExitStatus_ = 1;
  }
}

std::optional<int> Backend::RunLoop(EventLoop& loop, std::shared_ptr<void> /*parts*/) {
  return loop.Run();
}

namespace {

// What a running program is made of, besides its backend.
struct Parts {
  std::unique_ptr<Window> MainWindow;
  std::unique_ptr<EventLoop> Loop;
};

}  // namespace

std::optional<int> RunApplication(Backend& backend,
                                  const std::function<std::unique_ptr<Window>()>& makeWindow) {
  auto parts = std::make_shared<Parts>();
  try {
    parts->MainWindow = makeWindow();
  } catch (const std::bad_alloc&) {
    backend.ReportError(OutOfMemory);
    return 1;
  } catch (const std::exception& error) {
    backend.ReportError(error.what());
    return 1;
  }
  parts->Loop = std::make_unique<EventLoop>(*parts->MainWindow, backend);
  EventLoop& loop = *parts->Loop;
  if (!loop.Start()) return *loop.ExitStatus();
  return backend.RunLoop(loop, std::move(parts));
}

int RunApplication(std::unique_ptr<Backend> backend,
                   const std::function<std::unique_ptr<Window>()>& makeWindow) {
  if (const std::optional<int> status = RunApplication(*backend, makeWindow)) return *status;
  // The backend's callbacks run the loop after this returns, and after the program's main
  // has: it belongs to the runtime from now on, not to this call.
  static_cast<void>(backend.release());
  return 0;
}

}  // namespace platform
