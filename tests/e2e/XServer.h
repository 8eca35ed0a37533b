// A private Xvfb for one test, with the Xlib queries, screenshots and input the tests need.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/Process.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

// Xlib's own name for a connection; the header stays out of the tests, whose names it would
// clash with (None, Bool, Status).
struct _XDisplay;

namespace e2e {

using WindowId = unsigned long;  // an X window id (XID)

class XServer {
 public:
  static constexpr int ScreenWidth = 1024;
  static constexpr int ScreenHeight = 768;

  // Starts Xvfb on a display it picks itself and connects to it; throws std::runtime_error
  // with Xvfb's own messages when it does not come up.
  XServer();
  // Closes the connection, then stops the server (SIGTERM, then SIGKILL at a deadline).
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return DisplayName_; }

  // The first mapped top-level window titled `title` (_NET_WM_NAME or WM_NAME), looked for
  // until `timeout` has passed.
  std::optional<WindowId> FindWindow(std::string_view title, std::chrono::milliseconds timeout);
  // The window's client area in root (screen) coordinates.
  std::optional<platform::Rect> ClientGeometry(WindowId window);
  // What the window shows in `area` (window coordinates), as 0x00RRGGBB pixels; nothing when
  // the window cannot be read (unmapped, gone, area outside it).
  std::optional<platform::Image> Screenshot(WindowId window, const platform::Rect& area);
  std::optional<platform::Image> Screenshot(WindowId window);

  void ResizeWindow(WindowId window, int width, int height);
  // What a window manager sends when the user clicks the close button.
  void RequestClose(WindowId window);
  // Gives the keyboard focus to the window and waits until the server has done so.
  bool FocusWindow(WindowId window);
  WindowId FocusedWindow();
  // A plain white window of the test's own, mapped at `area` (screen coordinates), to take the
  // focus away from the program or to cover it.
  WindowId CreateWindow(const platform::Rect& area);
  void DestroyWindow(WindowId window);

  // Runs xdotool on this display; throws std::runtime_error when it fails or hangs.
  void Xdotool(const std::vector<std::string>& args);

 private:
  std::string DisplayName_;
  CaptureFile Log_;
  std::unique_ptr<ChildProcess> Process_;
  _XDisplay* Connection_ = nullptr;
};

// Writes the image as a PNG (through ImageMagick); returns whether that worked.
bool SavePng(const platform::Image& image, const std::filesystem::path& path);

}  // namespace e2e
