// A weston nested in the harness's Xvfb takes Wayland clients and shows as an X window.
#include "harness/NestedWeston.h"
#include "harness/WaylandInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Timing.h"
#include "harness/XServer.h"
#include "support/Prerequisite.h"

namespace harness {
namespace {

using std::chrono::milliseconds;

// Looks in /usr/bin only, not along PATH.
bool Installed(const char* program) {
  return std::filesystem::exists(std::filesystem::path("/usr/bin") / program);
}

TEST(NestedWeston, TakesWaylandClientsInAWindowOfTheXServer) {
  if (!Installed("weston")) MISSING_PREREQUISITE() << "weston is not installed";
  const std::optional<std::string> infoTool = WaylandInfoTool();
  if (!infoTool) {
    MISSING_PREREQUISITE()
        << "neither wayland-info nor weston-info is installed (Debian: wayland-utils)";
  }
  XServer server;
  const NestedWeston weston(server.DisplayName(), {.Output = {640, 480}});

  const CommandResult info =
      RunCommand({*infoTool}, CleanEnvironment(weston.ClientEnvironment()), ToolTimeout);
  ASSERT_EQ(info.ExitStatus, 0) << info.Output << "\nweston's log:\n" << weston.Log();
  EXPECT_NE(info.Output.find("wl_compositor"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("width: 640 px, height: 480 px"), std::string::npos)
      << "expected the output of the size asked for:\n"
      << info.Output;

  const std::optional<WindowId> window =
      server.X().FindWindow("Weston Compositor - screen0", milliseconds{0});
  ASSERT_TRUE(window) << "expected weston's output as a window of the X server";
  const std::optional<platform::Rect> geometry = server.X().ClientGeometry(*window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->Width, 640);
  EXPECT_EQ(geometry->Height, 480);
}

}  // namespace
}  // namespace harness
