// The real program under memcheck, when its display goes away, and when it is hidden and shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/ProgramFixture.h"
#include "support/Prerequisite.h"

namespace e2e {
namespace {

using harness::DescribeStatus;
using harness::MemcheckTimeout;
using std::chrono::milliseconds;

bool ValgrindAvailable() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / "valgrind")) return true;
  }
  return false;
}

// A start, keys held in both directions, and a close, all under memcheck: no memory errors
// and no definite leaks beyond the suppressed ones that SDL's libraries leave.
TEST(Memcheck, StartHoldKeysAndCloseRunClean) {
#ifdef MASKED_SPRITE_SANITIZED
  GTEST_SKIP() << "memcheck does not run programs built with AddressSanitizer";
#endif
  if (!ValgrindAvailable()) MISSING_PREREQUISITE() << "valgrind is not installed";
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() /
      ("masked-sprite-memcheck-" + std::to_string(::getpid()) + ".log");
  XServer server;
  harness::Launch launch = Native();
  launch.Display = server.DisplayName();
  launch.Launcher = {"valgrind",
                     "--leak-check=full",
                     "--errors-for-leak-kinds=definite",
                     "--error-exitcode=99",
                     "--suppressions=" MEMCHECK_SUPPRESSIONS,
                     "--log-file=" + log.string()};
  harness::Program app(launch);
  harness::XConnection& x = server.X();
  const auto window = x.FindWindow(scene::Form1().Caption(), MemcheckTimeout);
  ASSERT_TRUE(window) << "no window under memcheck; stderr:\n" << app.Stderr();
  ASSERT_TRUE(x.FocusWindow(*window));
  x.KeyDown("Right");
  std::this_thread::sleep_for(milliseconds{500});
  x.KeyDown("Down");
  std::this_thread::sleep_for(milliseconds{500});
  x.KeyUp("Right");
  x.KeyUp("Down");
  x.KeyDown("Left");
  std::this_thread::sleep_for(milliseconds{300});
  // Closed while Left is still held and its timer runs.
  x.RequestClose(*window);
  const std::optional<int> status = app.WaitForExit(MemcheckTimeout);
  x.KeyUp("Left");

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  std::filesystem::remove(log);
  ASSERT_TRUE(status) << "the program did not end within a minute of the close";
  EXPECT_EQ(*status, 0) << DescribeStatus(status) << " (99 is memcheck's own error status)\n"
                        << report;
  // The report of the program's own process, not of any helper it forked.
  const std::regex summary(R"(ERROR SUMMARY: (\d+) errors)");
  const std::regex lost(R"(definitely lost: ([\d,]+) bytes)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, summary)) << report;
  std::cout << "memcheck: " << match[0] << "; ";
  EXPECT_EQ(match[1], "0") << report;
  if (std::regex_search(report, match, lost)) {
    std::cout << match[0];
    EXPECT_EQ(match[1], "0") << report;
  }
  std::cout << "\n";
}

class Robustness : public ProgramFixture {};

TEST_F(Robustness, LossOfTheDisplayEndsTheProgramWithoutACrash) {
  FocusProgram();
  X().KeyDown("Right");
  std::this_thread::sleep_for(milliseconds{50});
  Server.reset();  // the X server goes away under the running program
  const std::optional<int> status = App->WaitForExit(harness::ExitTimeout);
  ASSERT_TRUE(status) << "the program ran on without its display";
  EXPECT_GE(*status, 0) << "expected an exit, got " << DescribeStatus(status) << "; stderr:\n"
                        << App->Stderr();
  EXPECT_EQ(*status, 1) << "expected the status of an error";
  EXPECT_NE(App->Stderr().find("masked-sprite: the connection to the display"), std::string::npos)
      << "expected a word on the lost connection, stderr:\n"
      << App->Stderr();
  ExpectProgramRunning = false;
}

TEST_F(Robustness, HiddenAndShownAgainTheWindowShowsTheSameFrame) {
  const platform::Image expected = ExpectedFrame(100, 100);
  ASSERT_TRUE(WaitForScreen(expected) == expected);
  // Without a window manager, unmapping and mapping again is what minimizing and restoring do.
  X().UnmapWindow(FormWindow);
  X().MapWindow(FormWindow);
  // Unmapping took the keyboard focus away, as minimizing does; restoring gives it back.
  FocusProgram();
  const platform::Image got = WaitForScreen(expected);
  EXPECT_TRUE(got == expected) << Mismatch(got, expected);
}

}  // namespace
}  // namespace e2e
