// The fixture of every test of the real window: a private X server, the program on it started
// by any launcher, its window, screenshots, waits, and the pictures a failure leaves behind.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "harness/Program.h"
#include "harness/Timing.h"
#include "harness/XServer.h"
#include "support/SceneFixture.h"

namespace harness {

// Keeps a picture of the running test as <artifacts>/<Suite>.<Test>-<what>.png, the one naming
// of every real-window suite's failure pictures; returns its path for a message.
std::string KeepForCurrentTest(const platform::Image& image, std::string_view what);

class WindowFixture : public scene::testing_support::SceneFixture {
 protected:
  // Stops the program, then what runs beside it (StopCompanions), then the server; a failed
  // test shows the program's stderr.
  void TearDown() override;
  // What must go after the program and before its display, such as a window manager.
  virtual void StopCompanions() {}

  void StartServer(const XServerOptions& options = {});
  XConnection& X() { return Server->X(); }

  // Starts the program as `launch` says, on the server's display unless it names another.
  Program& Start(Launch launch);
  // The window titled `title`, waited for as long as the program's launch allows; on a miss,
  // a failure that says how the program is and which windows there were, and 0.
  WindowId FindWindow(std::string_view title);
  // Starts the program and finds its Form1 window (FormWindow); fails the test when none comes.
  void StartForm(Launch launch);

  // What `window` (FormWindow unless given) shows now, whole or in `area`; throws
  // std::runtime_error when it cannot be read.
  platform::Image Shot(const std::optional<platform::Rect>& area = {}, WindowId window = 0);
  // Takes screenshots until one equals `expected` or `timeout` passes; returns the last. A
  // window that refuses one read (being resized) is read again; one that stays unreadable
  // throws at the deadline.
  platform::Image WaitForScreen(const platform::Image& expected,
                                std::chrono::milliseconds timeout = ScreenTimeout,
                                WindowId window = 0);
  // Where two pictures first differ, and where both were kept for a human to compare.
  std::string Mismatch(const platform::Image& got, const platform::Image& expected);
  // Keeps a picture as <artifacts>/<Suite>.<Test>-<what>.png; returns its path for a message.
  std::string Keep(const platform::Image& image, std::string_view what);

  // Gives the program's window the keyboard focus, as a window manager would, so that the
  // keys the test sends reach it.
  void FocusProgram();
  // A click at `at` of the program's window (client coordinates).
  void ClickProgram(platform::Point at);
  // `key` held for HoldTime, then released and given SettleTime to show.
  void HoldKey(std::string_view key);

  std::unique_ptr<XServer> Server;
  std::unique_ptr<Program> App;
  WindowId FormWindow = 0;
  // Tests whose program must run to the end set this; its ending early is then a fault.
  bool ExpectProgramRunning = false;
};

}  // namespace harness
