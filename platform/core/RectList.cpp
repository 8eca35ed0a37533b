// A short list of rectangles that together cover an area, merged as they are added.
#include "platform/core/RectList.h"

namespace platform {

namespace {

constexpr size_t MaxRects = 8;

bool OverlapsOrTouches(const Rect& a, const Rect& b) {
  return a.X <= b.Right() && b.X <= a.Right() && a.Y <= b.Bottom() && b.Y <= a.Bottom();
}

}  // namespace

void RectList::Add(const Rect& r) {
  if (r.Empty()) return;
  Rect merged = r;
  // A merge can make the rectangle reach others, so repeat until nothing else joins.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < Rects_.size(); ++i) {
      if (OverlapsOrTouches(Rects_[i], merged)) {
        merged = Union(merged, Rects_[i]);
        Rects_.erase(Rects_.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  Rects_.push_back(merged);
  if (Rects_.size() > MaxRects) {
    Rect all;
    for (const Rect& each : Rects_) all = Union(all, each);
    Rects_.assign(1, all);
  }
}

}  // namespace platform
