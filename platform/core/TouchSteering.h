// Turns a finger held on the window into the arrow keys that move the focused panel's drawing
// toward it.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Geometry.h"

namespace platform {

// The direction goes from the drawing's centre to the finger, in eight sectors of 45 degrees
// (horizontal, vertical or diagonal); along an axis where the finger is already over the
// drawing nothing is held, so the drawing stops under the finger. Each call returns the key
// events (arrow key-ups first, then key-downs) that take the held arrows from what they were to
// what the finger now asks for.
class TouchSteering {
 public:
  std::vector<Event> Press(Point finger);
  std::vector<Event> Move(Point finger);
  std::vector<Event> Release();
  // Where the drawing now is. An empty rectangle (a drawing moved wholly out of its panel)
  // keeps the last place that was known.
  std::vector<Event> DrawingMoved(const Rect& drawn);

  bool Pressed() const { return Finger_.has_value(); }

 private:
  // Left, Up, Right, Down: the order of their key codes.
  using Arrows = std::array<bool, 4>;
  Arrows Wanted() const;
  std::vector<Event> HoldOnly(const Arrows& wanted);

  std::optional<Point> Finger_;
  Rect Drawing_;
  Arrows Held_{};
};

}  // namespace platform
