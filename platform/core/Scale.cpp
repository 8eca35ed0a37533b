// The whole-number scale a window is drawn at, from the desktop's scale and the room it has.
#include "platform/core/Scale.h"

#include <cmath>

namespace platform {

int32_t WholeScale(double desktopScale, Size window, Size usable) {
  // NaN fails both comparisons.
  const bool wellFormed = desktopScale > 0.0 && desktopScale <= MostDesktopScale;
  auto scale = wellFormed ? static_cast<int32_t>(std::floor(desktopScale + 0.5)) : 1;
  // In 64 bits, so that no window size times the scale can overflow.
  const auto fits = [&](int64_t k) {
    return window.Width * k <= usable.Width && window.Height * k <= usable.Height;
  };
  while (scale > 1 && !fits(scale)) --scale;
  return scale < 1 ? 1 : scale;
}

}  // namespace platform
