// A fixture for the program on a Wayland compositor nested in a private Xvfb: the server, the
// compositor (weston, sway, cage or kwin), the program on it, and its frame found in the
// compositor's output by its pixels.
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
#include "harness/WindowFixture.h"
#include "harness/XServer.h"
#include "support/ImageDifference.h"
#include "support/SceneFixture.h"

namespace e2e {

using testing_support::InBlocks;
using testing_support::Locate;

// `path` (the program built here unless a test build is asked for) on `display` (none: no
// display at all), with `environment` added, run by `launcher` when there is one.
harness::Launch ProgramOn(std::optional<std::string> display,
                          std::vector<std::string> environment = {},
                          std::vector<std::string> launcher = {},
                          std::string path = MASKED_SPRITE_PROGRAM);

// The program's resident memory (VmRSS) in KiB; nothing once it has gone.
std::optional<long> ResidentKiB(pid_t pid);
// What holds most of it: the `count` largest resident sizes of what is mapped (a file, the
// heap, anonymous memory), summed over its mappings, one "KiB name" a line.
std::string LargestMappings(pid_t pid, int count);

class NestedDisplayFixture : public scene::testing_support::SceneFixture {
 protected:
  static constexpr std::chrono::milliseconds WindowTimeout{10000};
  static constexpr std::chrono::milliseconds ScreenTimeout{5000};
  static constexpr std::chrono::milliseconds ExitTimeout{5000};
  static constexpr platform::Size ScreenSize{1600, 1400};

  void TearDown() override;

  harness::XConnection& X() { return Server->X(); }
  void StartServer(const harness::XServerOptions& options = {
                       .Screens = {{.Width = ScreenSize.Width, .Height = ScreenSize.Height}}});
  // Starts the compositor and gives its output window the X keyboard focus, so that the
  // keys the test sends through XTest reach it. Skips the test when the compositor cannot
  // run here (the caller returns when IsSkipped()).
  void StartCompositor(const harness::CompositorOptions& options);
  // weston with its desktop shell, which places the window away from its pointer's corner.
  void StartWeston(harness::WestonOptions options = {});
  // The program on the compositor, with its environment and `extra`.
  void StartProgram(const std::vector<std::string>& extra = {});

  // What the compositor's output shows now.
  std::optional<platform::Image> OutputShot();
  // Where the output shows `expected`, looked for until `timeout` passes or the program ends;
  // the last screenshot (the one that showed it, if one did) is kept in Last.
  std::optional<platform::Point> FindFrame(const platform::Image& expected,
                                           std::chrono::milliseconds timeout = ScreenTimeout);
  // Saves the last screenshot and `expected` for a human; says where they differ.
  std::string Mismatch(const platform::Image& expected);
  std::string Keep(const platform::Image& image, std::string_view what);
  // "the program is still running, stderr: ..." for failure messages.
  std::string ProgramState();
  // The compositor's pointer sent off to the output's far corner, away from the window.
  void ParkPointer();
  // A click at `at` of the output (device pixels).
  void ClickOutput(platform::Point at);
  // Types a key the program ignores, and gives the program time over it: a compositor that
  // sends the keymap of its X11 keyboard only with the first key typed there (sway) then has
  // sent it before the keys a test measures, which a sanitizer build takes a quarter of a second
  // over (a short press and its release would reach the program together).
  void SendKeymapFirst();

  std::unique_ptr<harness::XServer> Server;
  std::unique_ptr<harness::NestedWeston> Weston;
  std::unique_ptr<harness::NestedCompositor> Compositor;
  std::unique_ptr<harness::Program> App;
  harness::WindowId Output = 0;
  platform::Image Last;
};

}  // namespace e2e
