// A backend without a display and with a virtual clock, so that a window runs unchanged in tests.
#include "platform/headless/HeadlessBackend.h"

#include <stdexcept>

namespace platform {

// The virtual clock starts well away from zero so that no arithmetic on it goes negative.
HeadlessBackend::HeadlessBackend() : Now_(std::chrono::hours{1}) {}

void HeadlessBackend::CreateWindow(const std::string& caption, Size clientSize,
                                   const IconSet& icons) {
  Caption_ = caption;
  ClientSize_ = clientSize;
  Icon_ = icons;
  Screen_ = Image(clientSize.Width, clientSize.Height);
}

void HeadlessBackend::Present(const Image& frame, std::span<const Rect> areas) {
  if (Screen_.Size() != frame.Size()) Screen_ = Image(frame.Width(), frame.Height());
  for (const Rect& r : areas) Screen_.CopyArea(frame, r);
  LastAreas_.assign(areas.begin(), areas.end());
  ++PresentCount_;
}

std::optional<Event> HeadlessBackend::WaitEvent(std::optional<TimePoint> deadline) {
  if (!Queue_.empty()) {
    Event event = Queue_.front();
    Queue_.pop_front();
    return event;
  }
  // Nothing can ever be posted while the loop waits, so a wait without a deadline would never
  // end; returning at once would make the loop spin for ever instead.
  if (!deadline) {
    throw std::logic_error(
        "the headless backend was asked to wait for an event with none posted and no timer due; "
        "drive the loop with RunUntil, or post an event first");
  }
  if (*deadline > Now_) Now_ = *deadline;
  return std::nullopt;
}

void HeadlessBackend::PostKeyDown(int16_t keyCode, int16_t shift) {
  Post({.Kind = EventKind::KeyDown, .KeyCode = keyCode, .Shift = shift});
}

void HeadlessBackend::PostKeyUp(int16_t keyCode, int16_t shift) {
  Post({.Kind = EventKind::KeyUp, .KeyCode = keyCode, .Shift = shift});
}

}  // namespace platform
