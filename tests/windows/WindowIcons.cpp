// The sizes of a window's icons as its window manager reads them (_NET_WM_ICON).
#include "windows/WindowIcons.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace windows_e2e {

std::vector<platform::Size> WindowIconSizes(harness::XConnection& x, harness::WindowId window) {
  Display* display = x.Native();
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The whole property: a 256-pixel icon alone is 64 K longs.
  constexpr long MostLongs = 1L << 22;
  std::vector<platform::Size> sizes;
  if (XGetWindowProperty(display, window, icon, 0, MostLongs, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success) {
    return sizes;
  }
  if (data != nullptr && format == 32) {
    // Format 32 comes as longs: width, height, then width x height pixels, per image.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i + 2 <= count;) {
      const unsigned long width = values[i], height = values[i + 1];
      if (width == 0 || height == 0 || width * height > count - i - 2) break;
      sizes.push_back({static_cast<int32_t>(width), static_cast<int32_t>(height)});
      i += 2 + width * height;
    }
  }
  if (data != nullptr) XFree(data);
  return sizes;
}

}  // namespace windows_e2e
