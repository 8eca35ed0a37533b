// A canvas of floating-point colours with soft-edged strokes and discs, on which the floor
// photograph is painted before it is quantised.
#pragma once

#include <cmath>
#include <vector>

namespace tools {

struct Colour {
  double Red;
  double Green;
  double Blue;
};

inline Colour Mix(const Colour& a, const Colour& b, double t) {
  return {std::lerp(a.Red, b.Red, t), std::lerp(a.Green, b.Green, t), std::lerp(a.Blue, b.Blue, t)};
}

inline Colour Scale(const Colour& c, double factor) {
  return {c.Red * factor, c.Green * factor, c.Blue * factor};
}

struct Point {
  double X;
  double Y;
};

class Canvas {
 public:
  Canvas(int width, int height)
      : Width_(width), Height_(height), Pixels_(static_cast<size_t>(width) * height) {}

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  Colour& At(int x, int y) { return Pixels_[static_cast<size_t>(y) * Width_ + x]; }

  // Mixes `colour` into the pixel by `coverage` (0 to 1); a pixel off the canvas is left alone.
  void Blend(int x, int y, const Colour& colour, double coverage);
  // A stroke from a to b whose radius changes from radiusA to radiusB, with soft edges.
  void Stroke(Point a, Point b, double radiusA, double radiusB, const Colour& colour,
              double opacity = 1.0);
  void Disc(Point centre, double radius, const Colour& colour, double opacity = 1.0) {
    Stroke(centre, centre, radius, radius, colour, opacity);
  }

 private:
  int Width_;
  int Height_;
  std::vector<Colour> Pixels_;
};

}  // namespace tools
