// Where two images first differ, for the failure messages of tests that compare pictures.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Image.h"

namespace testing_support {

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
