// SDL's lifecycle in the backend: its start in two steps, what may fail there, and its end.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The backend's error for a window that cannot be opened, with its reason.
std::runtime_error CannotOpen(const std::string& reason);

// Whether `driver` is one of SDL's video drivers that start without a display and open windows
// nobody sees.
bool ShowsNothing(std::string_view driver);

// SDL, started by StartVideo and ended with this object.
class SdlSession {
 public:
  SdlSession() = default;
  // Ends SDL, where it started; whatever used it must be gone before.
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  // Starts SDL's events first, so that its signal handlers exist to be taken over before
  // anything can block on a display; then the video driver, quietly. Throws CannotOpen's error
  // when no display is reached, or when the driver started shows no window.
  void StartVideo();
  bool VideoReady() const { return VideoReady_; }

  // The window system failed (no display reached, a window another program destroyed, a
  // compositor gone): there is nothing left to show an error box on, nor to clean up in.
  void WindowSystemFailed() { WindowSystemFailed_ = true; }
  bool Failed() const { return WindowSystemFailed_; }
  // After the window system failed with SDL's video running, SDL's clean-up would destroy the
  // window again and bring Xlib's own error report after ours, or talk to a compositor that is
  // no more: the program ends here instead, with the error's status, and what SDL holds goes
  // with the process. Otherwise it returns, and the backend ends SDL's parts in order.
  void EndNowIfFailed() const;

 private:
  bool Started_ = false;
  bool VideoReady_ = false;
  bool WindowSystemFailed_ = false;
};

}  // namespace platform
