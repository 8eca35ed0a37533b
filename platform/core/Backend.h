// What the toolkit needs from a window system: one window, its events, a clock and error reports.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/IconSet.h"
#include "platform/core/Image.h"

namespace platform {

class EventLoop;

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the window hidden, with its client area `clientSize` pixels and `icons` (which may
  // be empty) as its icon. Throws std::runtime_error ("cannot open the window: ...").
  virtual void CreateWindow(const std::string& caption, Size clientSize, const IconSet& icons) = 0;
  // Shows the window for the first time, centred on the screen.
  virtual void ShowWindow() = 0;
  // Puts the given areas of `frame` (the whole client area) on screen at once; a panel's
  // refresh with nothing new to show comes with no areas.
  virtual void Present(const Image& frame, std::span<const Rect> areas) = 0;

  virtual TimePoint Now() = 0;
  // Returns the next event, waiting for it until `deadline` (for ever when there is none).
  // Returns nothing when the deadline passes first.
  virtual std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) = 0;

  // Runs `loop`, started, until it ends, and returns its exit status; the default waits in
  // WaitEvent. A backend that cannot wait there (a web page's, which must return to the
  // browser) returns nothing at once instead and runs the loop from its own callbacks, through
  // EventLoop::Deliver, keeping `parts` (what the loop runs: its window and the loop itself)
  // while it does.
  virtual std::optional<int> RunLoop(EventLoop& loop, std::shared_ptr<void> parts);

  // Tells the user about an error that ends the program.
  virtual void ReportError(const std::string& message) = 0;

  // Where the panel with the keyboard focus has been drawn on since it was last cleared
  // (window client pixels; empty when nowhere), each time that panel is refreshed. A backend
  // that turns a finger held on the window into arrow keys steers that drawing toward it;
  // the others need not listen.
  virtual void FocusedDrawingMoved(const Rect& /*drawn*/) {}

  // Tab moved the focus from the last panel in the tab order round to the first (`backwards`:
  // Shift+Tab from the first to the last), while the key is being delivered. A backend whose
  // window sits among other controls (a web page's) lets the key move the focus on to them
  // then; the others need not listen.
  virtual void FocusWrapped(bool /*backwards*/) {}
};

}  // namespace platform
