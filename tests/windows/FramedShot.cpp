// A screenshot of a window with the frame its window manager gave it, as the screen shows it.
#include "windows/FramedShot.h"

#include <X11/Xlib.h>

namespace windows_e2e {

std::optional<platform::Image> FramedShot(harness::XConnection& x, harness::WindowId window) {
  Display* display = x.Native();
  const Window root = DefaultRootWindow(display);
  Window frame = window;
  for (;;) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, frame, &rootReturn, &parent, &children, &count) == 0) {
      return std::nullopt;
    }
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, frame, &attributes) == 0) return std::nullopt;
  const int border = attributes.border_width;
  return x.Screenshot(root, {attributes.x, attributes.y, attributes.width + 2 * border,
                             attributes.height + 2 * border});
}

}  // namespace windows_e2e
