// A private Xvfb for a test or a probe: its screens, its arguments, its resources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/XConnection.h"

namespace harness {

struct ScreenConfig {
  int Width = 1024;
  int Height = 768;
  int Depth = 24;
};

struct XServerOptions {
  // Screen i is ":N.i"; one 1024 x 768 screen of depth 24 unless the caller says otherwise.
  std::vector<ScreenConfig> Screens{ScreenConfig{}};
  // Further Xvfb arguments, such as "-noreset", "-dpi", "192" or "-cc", "5".
  std::vector<std::string> ExtraArguments;
  // X resources ("Xft.dpi: 192" each), set before any client connects, as xrdb sets them.
  std::vector<std::string> Resources;
  // Whether the harness connects as soon as the server is up. Without, the first client is
  // another's (the program's, as under xvfb-run), and X() is not to be used.
  bool ConnectAtOnce = true;
};

class XServer {
 public:
  // Starts Xvfb on a display it picks itself and connects to it; throws std::runtime_error
  // with Xvfb's own messages when it does not come up.
  explicit XServer(const XServerOptions& options = {});
  // Closes the connection, then stops the server (SIGTERM, then SIGKILL at a deadline).
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", for DISPLAY; ScreenName(i) is ":N.i".
  const std::string& DisplayName() const { return DisplayName_; }
  std::string ScreenName(int screen) const;
  // The harness's own connection to the server.
  XConnection& X() { return *Connection_; }
  // A signal to the server itself (SIGSTOP, SIGCONT), for tests of a display that stops
  // answering; the harness's own connection must not be used while it is stopped.
  void Signal(int signal) { Process_->Signal(signal); }

 private:
  std::string DisplayName_;
  CaptureFile Log_;
  std::unique_ptr<ChildProcess> Process_;
  std::unique_ptr<XConnection> Connection_;
};

}  // namespace harness
