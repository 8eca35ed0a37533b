// Each nested compositor takes Wayland clients and shows its output as a window of the X server.
#include "harness/NestedCompositor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Timing.h"
#include "harness/WaylandInfo.h"
#include "harness/XServer.h"
#include "support/Prerequisite.h"

namespace harness {
namespace {

struct CompositorCase {
  const char* Name;
  CompositorOptions Options;
  friend void PrintTo(const CompositorCase& c, std::ostream* out) { *out << c.Name; }
};

class NestedCompositors : public ::testing::TestWithParam<CompositorCase> {};

TEST_P(NestedCompositors, TakeWaylandClientsInAWindowOfTheXServer) {
  const std::optional<std::string> infoTool = WaylandInfoTool();
  if (!infoTool) {
    MISSING_PREREQUISITE()
        << "neither wayland-info nor weston-info is installed (Debian: wayland-utils)";
  }
  XServer server({.Screens = {{.Width = 1600, .Height = 1400}}});
  std::unique_ptr<NestedCompositor> compositor;
  try {
    compositor = std::make_unique<NestedCompositor>(server, GetParam().Options);
  } catch (const CompositorUnavailable& why) {
    MISSING_PREREQUISITE() << why.what();
  }
  const CommandResult info =
      RunCommand({*infoTool}, CleanEnvironment(compositor->ClientEnvironment()), ToolTimeout);
  ASSERT_EQ(info.ExitStatus, 0) << info.Output << "\nthe compositor's log:\n" << compositor->Log();
  EXPECT_NE(info.Output.find("xdg_wm_base"), std::string::npos) << info.Output;
  const std::optional<platform::Rect> geometry =
      server.X().ClientGeometry(compositor->OutputWindow());
  ASSERT_TRUE(geometry);
  const platform::Size expected = GetParam().Options.Kind == CompositorKind::Cage
                                      ? platform::Size{1024, 768}
                                      : GetParam().Options.Output;
  EXPECT_EQ(geometry->Width, expected.Width);
  EXPECT_EQ(geometry->Height, expected.Height);
  if (compositor->Kind() == CompositorKind::Sway) {
    const CommandResult outputs = compositor->SwayMessage({"-t", "get_outputs"});
    EXPECT_EQ(outputs.ExitStatus, 0) << outputs.Output;
    EXPECT_NE(outputs.Output.find("\"scale\": 1.5"), std::string::npos) << outputs.Output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NestedCompositors,
    ::testing::Values(
        CompositorCase{"Sway", {.Kind = CompositorKind::Sway, .Output = {900, 800}, .Scale = 1.5}},
        CompositorCase{"Cage", {.Kind = CompositorKind::Cage}},
        CompositorCase{"Kwin", {.Kind = CompositorKind::Kwin, .Output = {900, 800}, .Scale = 1.5}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace harness
