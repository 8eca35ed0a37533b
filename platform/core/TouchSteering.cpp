// Turns a finger held on the window into the arrow keys that move the focused panel's drawing
// toward it.
#include "platform/core/TouchSteering.h"

#include <cmath>

#include "platform/core/Keys.h"

namespace platform {

namespace {

// tan(22.5 degrees): within this slope of an axis the finger is along that axis alone.
constexpr double SectorSlope = 0.41421356237309503;
constexpr std::array<int16_t, 4> ArrowCodes{VkLeft, VkUp, VkRight, VkDown};

}  // namespace

std::vector<Event> TouchSteering::Press(Point finger) {
  Finger_ = finger;
  return HoldOnly(Wanted());
}

std::vector<Event> TouchSteering::Move(Point finger) {
  if (!Finger_) return {};
  Finger_ = finger;
  return HoldOnly(Wanted());
}

std::vector<Event> TouchSteering::Release() {
  Finger_.reset();
  return HoldOnly({});
}

std::vector<Event> TouchSteering::DrawingMoved(const Rect& drawn) {
  if (!drawn.Empty()) Drawing_ = drawn;
  return HoldOnly(Wanted());
}

TouchSteering::Arrows TouchSteering::Wanted() const {
  if (!Finger_ || Drawing_.Empty()) return {};
  // In doubles: the centre of an odd-sized drawing lies between two pixels.
  const double halfWidth = Drawing_.Width / 2.0, halfHeight = Drawing_.Height / 2.0;
  const double dx = Finger_->X + 0.5 - (Drawing_.X + halfWidth);
  const double dy = Finger_->Y + 0.5 - (Drawing_.Y + halfHeight);
  const bool horizontal = std::abs(dx) > halfWidth && std::abs(dy) * SectorSlope <= std::abs(dx);
  const bool vertical = std::abs(dy) > halfHeight && std::abs(dx) * SectorSlope <= std::abs(dy);
  return {horizontal && dx < 0, vertical && dy < 0, horizontal && dx > 0, vertical && dy > 0};
}

std::vector<Event> TouchSteering::HoldOnly(const Arrows& wanted) {
  std::vector<Event> events;
  for (size_t i = 0; i < ArrowCodes.size(); ++i) {
    if (Held_[i] && !wanted[i])
      events.push_back({.Kind = EventKind::KeyUp, .KeyCode = ArrowCodes[i]});
  }
  for (size_t i = 0; i < ArrowCodes.size(); ++i) {
    if (!Held_[i] && wanted[i])
      events.push_back({.Kind = EventKind::KeyDown, .KeyCode = ArrowCodes[i]});
  }
  Held_ = wanted;
  return events;
}

}  // namespace platform
