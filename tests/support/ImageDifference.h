// Comparing pictures in tests: where two images first differ, and the part of one to compare.
#pragma once

#include <cstdio>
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
