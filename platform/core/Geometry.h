// Points, sizes and rectangles in pixels, and the clipping rule of copies between images.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform {

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A half-open rectangle: columns X .. X+Width-1, rows Y .. Y+Height-1.
struct Rect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  int32_t Right() const { return X + Width; }
  int32_t Bottom() const { return Y + Height; }
  bool Contains(Point p) const { return p.X >= X && p.X < Right() && p.Y >= Y && p.Y < Bottom(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
  const int32_t left = std::max(a.X, b.X);
  const int32_t top = std::max(a.Y, b.Y);
  const int32_t right = std::min(a.Right(), b.Right());
  const int32_t bottom = std::min(a.Bottom(), b.Bottom());
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// The smallest rectangle holding both; an empty rectangle adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int32_t left = std::min(a.X, b.X);
  const int32_t top = std::min(a.Y, b.Y);
  return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

// The part of a copy between two images that touches real pixels: Width x Height pixels from
// (SourceX, SourceY) of the source land on (DestX, DestY) of the destination, all of it inside
// both images.
struct ClippedCopy {
  int32_t DestX = 0;
  int32_t DestY = 0;
  int32_t SourceX = 0;
  int32_t SourceY = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  Rect DestRect() const { return {DestX, DestY, Width, Height}; }
  Rect SourceRect() const { return {SourceX, SourceY, Width, Height}; }
  friend bool operator==(const ClippedCopy&, const ClippedCopy&) = default;
};

// The one clipping rule of every copy between images: the rectangle `from` of a source of size
// `source` is copied with its top-left at `at` of a destination of size `dest`, and a pixel
// takes part only where its source pixel lies inside the source and its destination pixel
// inside the destination. Any 32-bit values are accepted (`from` may reach past the 32-bit
// range); the arithmetic is done in 64 bits, so nothing overflows. Returns nothing when no
// pixel takes part.
std::optional<ClippedCopy> ClipCopy(Size dest, Point at, Size source, const Rect& from);

// The part of `copy` whose source pixels lie inside `sourceArea`; nothing when none do.
std::optional<ClippedCopy> NarrowToSource(const ClippedCopy& copy, const Rect& sourceArea);

}  // namespace platform
