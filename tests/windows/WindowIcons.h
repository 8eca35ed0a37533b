// The sizes of a window's icons as its window manager reads them (_NET_WM_ICON).
#pragma once

#include <vector>

#include "harness/XConnection.h"

namespace windows_e2e {

// Width and height of each image in the window's _NET_WM_ICON, in order; none when it has none.
std::vector<platform::Size> WindowIconSizes(harness::XConnection& x, harness::WindowId window);

}  // namespace windows_e2e
