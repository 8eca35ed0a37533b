// A canvas of floating-point colours with soft-edged strokes and discs, on which the floor
// photograph is painted before it is quantised.
#include "tools/painter/Canvas.h"

#include <algorithm>

namespace tools {

void Canvas::Blend(int x, int y, const Colour& colour, double coverage) {
  if (x < 0 || y < 0 || x >= Width_ || y >= Height_ || coverage <= 0) return;
  Colour& pixel = At(x, y);
  pixel = Mix(pixel, colour, std::min(coverage, 1.0));
}

void Canvas::Stroke(Point a, Point b, double radiusA, double radiusB, const Colour& colour,
                    double opacity) {
  const double reach = std::max(radiusA, radiusB) + 1;
  const int left = static_cast<int>(std::floor(std::min(a.X, b.X) - reach));
  const int right = static_cast<int>(std::ceil(std::max(a.X, b.X) + reach));
  const int top = static_cast<int>(std::floor(std::min(a.Y, b.Y) - reach));
  const int bottom = static_cast<int>(std::ceil(std::max(a.Y, b.Y) + reach));
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double lengthSquared = dx * dx + dy * dy;
  for (int y = std::max(top, 0); y <= std::min(bottom, Height_ - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, Width_ - 1); ++x) {
      const double px = x + 0.5 - a.X;
      const double py = y + 0.5 - a.Y;
      const double t =
          lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
      const double distance = std::hypot(px - t * dx, py - t * dy);
      const double radius = std::lerp(radiusA, radiusB, t);
      Blend(x, y, colour, std::clamp(radius - distance + 0.5, 0.0, 1.0) * opacity);
    }
  }
}

}  // namespace tools
