// The harness's connection to an X server: windows, their pixels, input, focus and resources.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Image.h"

// Xlib's own name for a connection; the header stays out of the tests, whose names it would
// clash with (None, Bool, Status).
struct _XDisplay;

namespace harness {

using WindowId = unsigned long;  // an X window id (XID)

constexpr platform::Color White = platform::Rgb(255, 255, 255);

class XConnection {
 public:
  // Throws std::runtime_error when the display cannot be opened or lacks the XTEST extension.
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  int Screens();
  platform::Size ScreenSize(int screen = 0);

  // The first mapped top-level window titled `title` (_NET_WM_NAME or WM_NAME) on any screen,
  // looked for until `timeout` has passed.
  std::optional<WindowId> FindWindow(std::string_view title, std::chrono::milliseconds timeout);
  // The titles of the viewable windows that FindWindow looks among, to say what there was
  // when it found nothing.
  std::vector<std::string> WindowTitles();
  // The window's client area in its screen's coordinates.
  std::optional<platform::Rect> ClientGeometry(WindowId window);
  // What the window shows in `area` (window coordinates), decoded through its visual and
  // colormap; nothing when the window cannot be read (unmapped, gone, area outside it).
  std::optional<platform::Image> Screenshot(WindowId window, const platform::Rect& area);
  std::optional<platform::Image> Screenshot(WindowId window);

  void ResizeWindow(WindowId window, int width, int height);
  void MoveWindow(WindowId window, platform::Point to);
  // Unmaps or maps the window and waits until the server has done so; throws at a deadline.
  void UnmapWindow(WindowId window);
  void MapWindow(WindowId window);
  // What a window manager sends when the user clicks the close button (WM_DELETE_WINDOW).
  void RequestClose(WindowId window);
  // Gives the keyboard focus to the window and waits until the server has done so.
  bool FocusWindow(WindowId window);
  WindowId FocusedWindow();
  // A window of the harness's own, mapped at `area` of `screen` and filled with `background`
  // (the colormap's nearest colour), to take the focus away or to cover another window.
  WindowId CreateWindow(const platform::Rect& area, platform::Color background = White,
                        int screen = 0);
  void DestroyWindow(WindowId window);

  // Key events through XTest, by keysym name ("Right", "Tab", "Shift_L"); a chord such as
  // "shift+Tab" presses its keys in order and releases them in reverse. Throws
  // std::invalid_argument for a name the keyboard map lacks.
  void KeyDown(std::string_view key);
  void KeyUp(std::string_view key);
  void PressChord(std::string_view chord);
  // The pointer moved to `at` on `screen`, and a click of the first button there.
  void MovePointer(platform::Point at, int screen = 0);
  void Click(platform::Point at, int screen = 0);

  // Replaces the RESOURCE_MANAGER property of the first screen's root window, which clients
  // read their X resources from when they connect ("Xft.dpi: 192" each).
  void SetResources(const std::vector<std::string>& lines);

  _XDisplay* Native() const { return Display_; }

 private:
  void SendKey(std::string_view key, bool press);
  void WaitForMapState(WindowId window, bool viewable);

  _XDisplay* Display_ = nullptr;
};

}  // namespace harness
