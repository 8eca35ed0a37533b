// Points, sizes and rectangles in pixels, and the clipping rule of copies between images.
#include "platform/core/Geometry.h"

namespace platform {

namespace {

struct AxisClip {
  int64_t Skip = 0;  // copy pixels dropped at the start
  int64_t Kept = 0;
};

// One axis of the clip. Copy index i survives when 0 <= source+i < sourceSize and
// 0 <= dest+i < destSize.
std::optional<AxisClip> ClipAxis(int64_t destSize, int64_t dest, int64_t length, int64_t sourceSize,
                                 int64_t source) {
  const int64_t first = std::max({int64_t{0}, -source, -dest});
  const int64_t last = std::min({length, sourceSize - source, destSize - dest});  // exclusive
  if (last <= first) return std::nullopt;
  return AxisClip{first, last - first};
}

}  // namespace

std::optional<ClippedCopy> ClipCopy(Size dest, Point at, Size source, const Rect& from) {
  const auto x = ClipAxis(dest.Width, at.X, from.Width, source.Width, from.X);
  const auto y = ClipAxis(dest.Height, at.Y, from.Height, source.Height, from.Y);
  if (!x || !y) return std::nullopt;
  // Every value below lies inside one of the two images, so it fits in 32 bits.
  return ClippedCopy{static_cast<int32_t>(at.X + x->Skip),   static_cast<int32_t>(at.Y + y->Skip),
                     static_cast<int32_t>(from.X + x->Skip), static_cast<int32_t>(from.Y + y->Skip),
                     static_cast<int32_t>(x->Kept),          static_cast<int32_t>(y->Kept)};
}

std::optional<ClippedCopy> NarrowToSource(const ClippedCopy& copy, const Rect& sourceArea) {
  // A clipped copy lies inside both images, so nothing here can overflow.
  const Rect kept = Intersect(copy.SourceRect(), sourceArea);
  if (kept.Empty()) return std::nullopt;
  return ClippedCopy{copy.DestX + (kept.X - copy.SourceX),
                     copy.DestY + (kept.Y - copy.SourceY),
                     kept.X,
                     kept.Y,
                     kept.Width,
                     kept.Height};
}

}  // namespace platform
