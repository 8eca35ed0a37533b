// The whole-number scale a window is drawn at, from the desktop's scale and the room it has.
#pragma once

#include <cstdint>

#include "platform/core/Geometry.h"

namespace platform {

// Desktop scales above this are taken for malformed settings: no display asks for more.
inline constexpr double MostDesktopScale = 16.0;

// The number k of device pixels per program pixel along each axis, so that every program pixel
// is an exact k x k block: the desktop's scale rounded to the nearest whole number, halves up
// (1.25 gives 1, 1.5 gives 2, 2.5 gives 3), then lowered until `window` (the window's outer size,
// frame included, at scale 1) times k fits in `usable` (the usable area of its screen, in device
// pixels), never below 1. A scale that is not a finite number from 0 to MostDesktopScale counts
// as 1.
int32_t WholeScale(double desktopScale, Size window, Size usable);

}  // namespace platform
