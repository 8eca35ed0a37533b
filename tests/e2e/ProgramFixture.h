// The real-window fixture with the program built here on a private X server, found by its
// window, and where the scene lays out its panels.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "harness/SpriteFinder.h"
#include "harness/WindowFixture.h"

namespace e2e {

using harness::WindowId;
using harness::XServer;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// One step of the sprite, which every position the suites look for is a whole number of.
constexpr int32_t Step = scene::StepPixels;

constexpr platform::Color FocusColor = platform::Rgb(0, 120, 215);

// The program built here, started directly on the fixture's display with `environment` added.
harness::Launch Native(std::vector<std::string> environment = {},
                       std::string path = MASKED_SPRITE_PROGRAM);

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

// Starts the server and the program before each test and expects it to run to the end.
class ProgramFixture : public harness::WindowFixture {
 protected:
  void SetUp() override;

  const Layout Panels = LayoutOf(*Form);
  const harness::SpriteFinder Sprite{Form->PictureMain.Picture()};
};

}  // namespace e2e
