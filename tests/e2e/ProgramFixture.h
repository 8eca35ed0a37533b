// A fixture for tests of the real window: a private X server, the program on it, and the
// headless run of the same window that says what the screen should show.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "e2e/Program.h"
#include "harness/SpriteFinder.h"
#include "harness/XServer.h"
#include "support/SceneFixture.h"

namespace e2e {

using harness::WindowId;
using harness::XServer;

constexpr platform::Color FocusColor = platform::Rgb(0, 120, 215);

// Where the window's panels lie (window client coordinates), as the scene lays them out.
struct Layout {
  platform::Size Client;
  platform::Rect FloorOuter;
  platform::Rect FloorClient;
  platform::Rect SpriteOuter;
  platform::Rect MaskOuter;
  platform::Rect MaskClient;
};

Layout LayoutOf(const scene::Form1& form);

class ProgramFixture : public scene::testing_support::SceneFixture {
 protected:
  static constexpr std::chrono::milliseconds WindowTimeout{10000};
  static constexpr std::chrono::milliseconds ScreenTimeout{5000};

  void SetUp() override;
  void TearDown() override;

  harness::XConnection& X() { return Server->X(); }
  // What the program's window shows now, whole or in `area`; throws when it cannot be read.
  platform::Image Shot();
  platform::Image Shot(const platform::Rect& area);
  // Takes screenshots until one equals `expected` or `timeout` passes; returns the last.
  platform::Image WaitForScreen(const platform::Image& expected,
                                std::chrono::milliseconds timeout = ScreenTimeout);
  // Where two pictures first differ, and where both were saved for a human to compare.
  std::string Mismatch(const platform::Image& got, const platform::Image& expected);
  // Saves a picture under the test's name; returns its path for a failure message.
  std::string Keep(const platform::Image& image, std::string_view what);
  // Gives the program's window the keyboard focus, as a window manager would, so that the
  // keys the test sends reach it.
  void FocusProgram();
  // A click at `at` of the program's window (client coordinates).
  void ClickProgram(platform::Point at);

  const Layout Panels = LayoutOf(*Form);
  const harness::SpriteFinder Sprite{Form->PictureMain.Picture()};
  std::unique_ptr<XServer> Server;
  std::unique_ptr<Program> App;
  WindowId FormWindow = 0;
  // Tests that end the program themselves clear this; otherwise its ending is a fault.
  bool ExpectProgramRunning = true;
};

}  // namespace e2e
