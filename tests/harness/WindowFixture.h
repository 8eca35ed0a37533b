// The fixture of every test of the real window: a private X server, a Wayland compositor nested
// in it when the test wants one, the program on either started by any launcher, its window or
// its frame in the compositor's output, screenshots, waits, and the pictures a failure leaves.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/NestedCompositor.h"
#include "harness/NestedWeston.h"
#include "harness/Program.h"
#include "harness/Timing.h"
#include "harness/XServer.h"
#include "support/SceneFixture.h"

namespace harness {

// Keeps a picture of the running test as <artifacts>/<Suite>.<Test>-<what>.png, the one naming
// of every real-window suite's failure pictures; returns its path for a message.
std::string KeepForCurrentTest(const platform::Image& image, std::string_view what);

// The X server a nested compositor's output window is shown on: room for an output at scale 2.
XServerOptions NestedServer();

class WindowFixture : public scene::testing_support::SceneFixture {
 protected:
  // Stops the program, then what runs beside it (StopCompanions), then the compositor, then the
  // server; a failed test shows how the program is and the compositor's log.
  void TearDown() override;
  // What must go after the program and before its display, such as a window manager.
  virtual void StopCompanions() {}

  // The server with DefaultServer() or `options`.
  void StartServer() { StartServer(DefaultServer()); }
  void StartServer(const XServerOptions& options);
  // What StartServer() starts: XServerOptions' own; suites on nested compositors take
  // NestedServer().
  virtual XServerOptions DefaultServer() const;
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
  // "the program is running, with stderr: ..." for failure messages.
  std::string ProgramState();

  // Gives the program's window the keyboard focus, as a window manager would, so that the
  // keys the test sends reach it.
  void FocusProgram();
  // A click at `at` of the program's window (client coordinates).
  void ClickProgram(platform::Point at);
  // `key` held for HoldTime, then released and given SettleTime to show.
  void HoldKey(std::string_view key);

  // --- A Wayland compositor nested in the server, its output an X window (Output) ------------

  // Starts the compositor (and NestedServer(), if no server runs yet) and gives its output window
  // the X keyboard focus, so that the keys the test sends through XTest reach it. Skips the
  // test when the compositor cannot run here (the caller returns when IsSkipped()).
  void StartCompositor(const CompositorOptions& options);
  // weston with its desktop shell, which places the window away from its pointer's corner.
  void StartWeston(WestonOptions options = {});
  // The environment that puts a client on the compositor, with `extra` added.
  std::vector<std::string> CompositorClient(const std::vector<std::string>& extra = {}) const;
  // Starts the program as `launch` says on the compositor: its client environment, then the
  // launch's own, and no X display unless the launch names one.
  Program& StartOnCompositor(Launch launch);

  // What the compositor's output (or any window put in Output) shows now.
  std::optional<platform::Image> OutputShot();
  // Where the output shows `expected`, looked for until `timeout` passes or the program ends;
  // the last screenshot (the one that showed it, if one did) is kept in Last.
  std::optional<platform::Point> FindFrame(const platform::Image& expected,
                                           std::chrono::milliseconds timeout = ScreenTimeout);
  // Keeps the last screenshot and `expected` for a human; says where they are.
  std::string Mismatch(const platform::Image& expected);
  // The compositor's pointer sent off to the output's far corner, away from the window.
  void ParkPointer();
  // A click at `at` of the output (device pixels).
  void ClickOutput(platform::Point at);
  // Types a key the program ignores, and gives the program time over it: a compositor that
  // sends the keymap of its X11 keyboard only with the first key typed there (sway) then has
  // sent it before the keys a test measures, which a sanitizer build takes a quarter of a second
  // over (a short press and its release would reach the program together).
  void SendKeymapFirst();

  std::unique_ptr<XServer> Server;
  std::unique_ptr<NestedWeston> Weston;
  std::unique_ptr<NestedCompositor> Compositor;
  std::unique_ptr<Program> App;
  WindowId FormWindow = 0;
  WindowId Output = 0;
  platform::Image Last;
  // Tests whose program must run to the end set this; its ending early is then a fault.
  bool ExpectProgramRunning = false;
};

}  // namespace harness
