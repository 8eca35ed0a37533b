// Comparing pictures in tests: where two images first differ, the part of one to compare, where
// one lies in another, and a frame as a screen of a whole-number scale shows it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/core/Image.h"

namespace testing_support {

// The `area` of `image`, which lies inside it.
inline platform::Image Crop(const platform::Image& image, const platform::Rect& area) {
  platform::Image part(area.Width, area.Height);
  for (int32_t y = 0; y < area.Height; ++y) {
    for (int32_t x = 0; x < area.Width; ++x) part.Set(x, y, image.At(area.X + x, area.Y + y));
  }
  return part;
}

// The frame as a screen of whole-number scale `k` shows it: each pixel a k x k block.
inline platform::Image InBlocks(const platform::Image& frame, int32_t k) {
  platform::Image shown(frame.Width() * k, frame.Height() * k);
  for (int32_t y = 0; y < shown.Height(); ++y) {
    for (int32_t x = 0; x < shown.Width(); ++x) shown.Set(x, y, frame.At(x / k, y / k));
  }
  return shown;
}

// Where the frame `part` lies in `whole`, looked for by one pixel of the photograph first, which
// the plain surroundings of a window cannot match.
inline std::optional<platform::Point> Locate(const platform::Image& whole,
                                             const platform::Image& part) {
  const platform::Point probe{20, 20};
  for (int32_t y = 0; y + part.Height() <= whole.Height(); ++y) {
    for (int32_t x = 0; x + part.Width() <= whole.Width(); ++x) {
      if (whole.At(x + probe.X, y + probe.Y) != part.At(probe.X, probe.Y)) continue;
      if (Crop(whole, {x, y, part.Width(), part.Height()}) == part) return platform::Point{x, y};
    }
  }
  return std::nullopt;
}

// Where two images differ first, for failure messages.
inline std::string FirstDifference(const platform::Image& got, const platform::Image& expected) {
  if (got.Size() != expected.Size()) {
    return "size " + std::to_string(got.Width()) + " x " + std::to_string(got.Height()) +
           ", expected " + std::to_string(expected.Width()) + " x " +
           std::to_string(expected.Height());
  }
  for (int32_t y = 0; y < got.Height(); ++y) {
    for (int32_t x = 0; x < got.Width(); ++x) {
      if (got.At(x, y) != expected.At(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y,
                      got.At(x, y), expected.At(x, y));
        return text;
      }
    }
  }
  return "no difference";
}

}  // namespace testing_support
