// The harness on real Xvfb servers: colours read back on every kind of screen, and the
// server's screens, arguments and resources as other clients see them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Timing.h"
#include "harness/XServer.h"

namespace harness {
namespace {

using platform::Color;
using platform::Rgb;

constexpr platform::Size Swatch{24, 16};

// Colours every screen of its case shows exactly: 16-bit and static colormaps hold only some.
const std::vector<Color> Primaries{Rgb(0, 0, 0),   Rgb(255, 255, 255), Rgb(255, 0, 0),
                                   Rgb(0, 255, 0), Rgb(0, 0, 255),     Rgb(255, 0, 255)};
const std::vector<Color> Arbitrary{Rgb(255, 0, 128), Rgb(17, 34, 51), Rgb(240, 240, 240),
                                   Rgb(0, 120, 215), Rgb(1, 254, 127)};
const std::vector<Color> Greys{Rgb(0, 0, 0), Rgb(17, 17, 17), Rgb(128, 128, 128),
                               Rgb(255, 255, 255)};

struct ScreenCase {
  const char* Name;
  XServerOptions Options;
  int Screen;
  std::vector<Color> Colors;
  friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.Name; }
};

std::string Hex(Color c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", c);
  return text;
}

class KindOfScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(KindOfScreen, ReadsBackTheColoursOfWindowsDrawnOnIt) {
  XServer server(GetParam().Options);
  XConnection& x = server.X();
  ASSERT_GT(x.Screens(), GetParam().Screen);
  std::vector<WindowId> windows;
  for (size_t i = 0; i < GetParam().Colors.size(); ++i) {
    const int32_t left = static_cast<int32_t>(i) * Swatch.Width;
    windows.push_back(x.CreateWindow({left, 0, Swatch.Width, Swatch.Height}, GetParam().Colors[i],
                                     GetParam().Screen));
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    const Color expected = GetParam().Colors[i];
    const std::optional<platform::Image> shot = x.Screenshot(windows[i]);
    ASSERT_TRUE(shot) << "expected to read the window of " << Hex(expected);
    ASSERT_EQ(shot->Size(), Swatch);
    const platform::Image filled(Swatch.Width, Swatch.Height, expected);
    EXPECT_TRUE(*shot == filled) << "expected every pixel " << Hex(expected) << ", got "
                                 << Hex(shot->At(0, 0)) << " at (0, 0)";
  }
}

XServerOptions Depth(int depth, std::vector<std::string> extra = {}) {
  return {.Screens = {{.Depth = depth}}, .ExtraArguments = std::move(extra)};
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KindOfScreen,
    ::testing::Values(ScreenCase{"Depth24TrueColor", {}, 0, Arbitrary},
                      // SDL picks a DirectColor visual where there is one; here it is the default.
                      ScreenCase{"Depth24DirectColor", Depth(24, {"-cc", "5"}), 0, Arbitrary},
                      ScreenCase{"Depth30", Depth(30), 0, Arbitrary},
                      ScreenCase{"Depth16", Depth(16), 0, Primaries},
                      ScreenCase{"Depth8PseudoColor", Depth(8), 0, Arbitrary},
                      ScreenCase{"Depth8StaticColor", Depth(8, {"-cc", "2"}), 0, Primaries},
                      ScreenCase{"Depth8GrayScale", Depth(8, {"-cc", "1"}), 0, Greys},
                      ScreenCase{"SecondScreenOfDepth16",
                                 {.Screens = {{}, {.Width = 640, .Height = 480, .Depth = 16}}},
                                 1,
                                 Primaries}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a client of its own (xdpyinfo, xprop) sees of the server is what the options asked for.
TEST(ConfiguredServer, ShowsItsScreensResolutionAndResourcesToOtherClients) {
  const XServerOptions options{
      .Screens = {{}, {.Width = 640, .Height = 480, .Depth = 16}},
      .ExtraArguments = {"-dpi", "192", "-noreset"},
      .Resources = {"Xft.dpi: 192", "Xcursor.size: 48"},
  };
  XServer server(options);
  const std::vector<std::string> environment =
      CleanEnvironment({"DISPLAY=" + server.DisplayName()});

  const CommandResult info = RunCommand({"xdpyinfo"}, environment, ToolTimeout);
  ASSERT_EQ(info.ExitStatus, 0) << info.Output;
  // xdpyinfo works the resolution out again from the size in whole millimetres, which makes
  // 192 dots per inch anything from 191 to 193; the default would be 96.
  for (const char* fact : {"number of screens:    2", "screen #1:", "dimensions:    640x480 pixels",
                           "depth of root window:    16 planes", "resolution:    19"}) {
    EXPECT_NE(info.Output.find(fact), std::string::npos)
        << "expected \"" << fact << "\" from xdpyinfo:\n"
        << info.Output;
  }
  EXPECT_EQ(server.X().ScreenSize(1), (platform::Size{640, 480}));
  EXPECT_EQ(server.ScreenName(1), server.DisplayName() + ".1");

  const CommandResult resources =
      RunCommand({"xprop", "-root", "RESOURCE_MANAGER"}, environment, ToolTimeout);
  ASSERT_EQ(resources.ExitStatus, 0) << resources.Output;
  EXPECT_NE(resources.Output.find("Xft.dpi: 192\\nXcursor.size: 48\\n"), std::string::npos)
      << "expected both resources on the root window, got:\n"
      << resources.Output;
}

TEST(DefaultServer, HasOneScreenOf1024By768) {
  XServer server;
  EXPECT_EQ(server.X().Screens(), 1);
  EXPECT_EQ(server.X().ScreenSize(), (platform::Size{1024, 768}));
}

}  // namespace
}  // namespace harness
