// A short list of rectangles that together cover an area, merged as they are added.
#pragma once

#include <vector>

#include "platform/core/Geometry.h"

namespace platform {

class RectList {
 public:
  // Adds `r`; rectangles that overlap or touch are merged, and a list that grows past a few
  // entries collapses into its bounding box, so the list stays short.
  void Add(const Rect& r);
  void Clear() { Rects_.clear(); }
  bool Empty() const { return Rects_.empty(); }
  const std::vector<Rect>& Rects() const { return Rects_; }
  // The smallest rectangle holding them all; empty for an empty list.
  Rect Bounds() const {
    Rect all;
    for (const Rect& r : Rects_) all = Union(all, r);
    return all;
  }

 private:
  std::vector<Rect> Rects_;
};

}  // namespace platform
