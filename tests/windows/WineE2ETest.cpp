// The Windows build under Wine, on a private Xvfb with openbox: its window, its first frame, the
// arrow keys and Tab through real key events, closing, the error box of a damaged picture, and
// its size and blocks at the dpi Wine gives its monitor; and the installer, from a silent install
// to a clean uninstall.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/WindowFixture.h"
#include "harness/WindowManager.h"
#include "support/ImageDifference.h"
#include "windows/FramedShot.h"
#include "windows/ShellLink.h"
#include "windows/WindowIcons.h"
#include "windows/WinePrefix.h"

namespace windows_e2e {
namespace {

using harness::DescribeStatus;
using harness::ExitTimeout;
using harness::StillInterval;
using harness::WindowId;
using std::chrono::milliseconds;

constexpr int32_t Step = scene::StepPixels;
constexpr int32_t MostSteps = 100;

constexpr std::string_view WindowsProgram = MASKED_SPRITE_WINDOWS_EXE;
constexpr std::string_view WindowsDamagedProgram = MASKED_SPRITE_WINDOWS_DAMAGED_EXE;
constexpr std::string_view WindowsInstaller = MASKED_SPRITE_WINDOWS_INSTALLER;

class WineTest : public harness::WindowFixture {
 protected:
  // One prefix for the whole run: booting one takes seconds, starting a program in it does not.
  static void SetUpTestSuite() {
    if (WindowsProgram.empty()) return;
    try {
      Prefix = std::make_unique<WinePrefix>(WINE_PREFIX_PATH_FILE);
    } catch (const std::exception& error) {
      PrefixError = error.what();
    }
  }
  static void TearDownTestSuite() { Prefix.reset(); }

  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    if (WindowsProgram.empty()) {
      GTEST_SKIP() << "no Windows build to test: configure with "
                      "-DMASKED_SPRITE_WINDOWS_EXE=<dir>/scene/masked-sprite.exe, as the "
                      "windows-wine preset does (scripts/test-windows.sh runs it all)";
    }
    for (const std::string_view program : {WindowsProgram, WindowsDamagedProgram}) {
      ASSERT_TRUE(std::filesystem::is_regular_file(program))
          << program << " does not exist: build it with cmake --workflow --preset windows";
    }
    ASSERT_TRUE(Prefix) << "no Wine prefix: " << PrefixError;
    StartServer(ServerOptions);
    Manager = std::make_unique<harness::WindowManager>(*Server);
  }

  void StopCompanions() override {
    // The prefix's server and desktop process belong to this test's display, which goes next.
    if (Prefix) Prefix->Stop();
    Manager.reset();
  }

  // `program` under wine in the run's prefix.
  harness::Launch UnderWine(std::string_view program) {
    return {.Path = std::string(program),
            .Launcher = {"wine"},
            .Environment = Prefix->Variables(),
            .WindowTimeout = harness::WineWindowTimeout};
  }

  // Starts the program, gives its window the keyboard focus and waits for its first frame.
  void StartWithFirstFrame(std::string_view program = WindowsProgram) {
    StartForm(UnderWine(program));
    if (HasFatalFailure()) return;
    FocusProgram();
    if (HasFatalFailure()) return;
    const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
    const platform::Image got = WaitForScreen(first);
    ASSERT_TRUE(got == first) << "expected the first frame: " << Mismatch(got, first);
  }

  static inline std::unique_ptr<WinePrefix> Prefix;
  static inline std::string PrefixError;
  harness::XServerOptions ServerOptions;
  std::unique_ptr<harness::WindowManager> Manager;
};

TEST_F(WineTest, OpensForm1WithItsClientSize) {
  StartForm(UnderWine(WindowsProgram));
  if (HasFatalFailure()) return;
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client) << "expected to read the window's geometry";
  EXPECT_EQ(client->Width, Form->ClientSize().Width);
  EXPECT_EQ(client->Height, Form->ClientSize().Height);
  // openbox's title bar above it, all of it on the screen.
  EXPECT_GT(client->Y, 0);
  EXPECT_GE(client->X, 0);
}

TEST_F(WineTest, ShowsExactlyTheFirstFrameOfTheHeadlessWindow) {
  StartWithFirstFrame();
}

TEST_F(WineTest, RightHeldMovesTheSpriteByWholeStepsAndTheReleaseStopsIt) {
  StartWithFirstFrame();
  if (HasFatalFailure()) return;
  HoldKey("Right");
  const platform::Image moved = Shot();
  std::optional<int32_t> column;
  for (int32_t x = scene::StartX + Step; x <= scene::StartX + MostSteps * Step && !column;
       x += Step) {
    if (moved == ExpectedFrame(x, scene::StartY)) column = x;
  }
  ASSERT_TRUE(column) << "expected the sprite a whole number of steps to the right: "
                      << Mismatch(moved, ExpectedFrame(scene::StartX, scene::StartY));
  std::this_thread::sleep_for(StillInterval);
  const platform::Image later = Shot();
  EXPECT_TRUE(later == moved) << "expected the sprite to stand still after the release: "
                              << Mismatch(later, moved);
}

TEST_F(WineTest, TabTakesTheFocusFromTheFloorAndTheArrowsThenMoveNothing) {
  StartWithFirstFrame();
  if (HasFatalFailure()) return;
  X().PressChord("Tab");
  Form->SetFocus(Form->PictureMain);
  const platform::Image tabbed = ExpectedFrame(scene::StartX, scene::StartY);
  const platform::Image got = WaitForScreen(tabbed);
  ASSERT_TRUE(got == tabbed) << "expected the focus on the sprite panel: " << Mismatch(got, tabbed);
  HoldKey("Right");
  const platform::Image after = Shot();
  EXPECT_TRUE(after == tabbed) << "the arrows moved the sprite without the floor's focus: "
                               << Mismatch(after, tabbed);
}

TEST_F(WineTest, ClosingTheWindowEndsItWithStatusZero) {
  StartWithFirstFrame();
  if (HasFatalFailure()) return;
  X().RequestClose(FormWindow);
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 0) << "the program is " << DescribeStatus(status);
  EXPECT_EQ(App->Stderr(), "");
}

TEST_F(WineTest, ADamagedPictureShowsTheErrorBoxAndEndsWithStatusOne) {
  Start(UnderWine(WindowsDamagedProgram));
  const WindowId box = FindWindow("masked-sprite");
  ASSERT_NE(box, 0u);
  // The message is on stderr too, once, and the box waits for OK.
  const std::string errors = App->Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: floor.jpg: damaged JPEG data")) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_FALSE(App->WaitForExit(milliseconds{0})) << "expected the program to wait for OK";
  EXPECT_FALSE(X().FindWindow(Form->Caption(), milliseconds{0})) << "expected no Form1 window";
  ASSERT_TRUE(X().FocusWindow(box)) << "expected the box to take the keyboard focus";
  X().PressChord("Return");
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
}

namespace fs = std::filesystem;

// How long the installer and the uninstaller may take, and the prefix's processes to end.
constexpr std::chrono::seconds InstallTimeout{60};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path on the prefix's drive C:, relative to it.
std::set<std::string> DriveContents(const fs::path& drive) {
  std::set<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator();
       ++it) {
    paths.insert(fs::relative(it->path(), drive).generic_string());
  }
  return paths;
}

std::vector<std::string> Without(const std::set<std::string>& these,
                                 const std::set<std::string>& those) {
  std::vector<std::string> left;
  std::ranges::set_difference(these, those, std::back_inserter(left));
  return left;
}

std::string Lines(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += "\n  " + path;
  return text;
}

// The key under which the system's settings list the program for the user, as Wine's registry
// file writes its name.
constexpr std::string_view UninstallKey =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\masked-sprite])";

// The installer as a user gets it: installed silently for that user alone (no administrator),
// with the Start menu's shortcut that starts the program, listed for uninstalling; then
// uninstalled silently, leaving nothing of it behind.
TEST_F(WineTest, TheInstallerInstallsForTheUserAndTheUninstallerLeavesNothing) {
  ASSERT_TRUE(fs::is_regular_file(WindowsInstaller))
      << "no installer at [" << WindowsInstaller << "]: cmake --workflow --preset windows makes it";
  EXPECT_NE(
      ReadBytes(std::string(WindowsInstaller)).find(R"(requestedExecutionLevel level="asInvoker")"),
      std::string::npos)
      << "the installer's manifest asks for more than the user's own rights";

  std::vector<std::string> variables = Prefix->Variables();
  variables.push_back("DISPLAY=" + Server->DisplayName());
  const std::vector<std::string> environment = harness::CleanEnvironment(variables);
  const fs::path drive = Prefix->Path() / "drive_c";
  Prefix->Stop();
  const std::set<std::string> before = DriveContents(drive);

  const harness::CommandResult install = harness::RunCommand(
      {"wine", std::string(WindowsInstaller), "/S"}, environment, InstallTimeout);
  ASSERT_EQ(install.ExitStatus, 0) << install.Output;
  Prefix->Stop();
  const std::vector<std::string> added = Without(DriveContents(drive), before);
  const std::regex shortcutPath(
      R"(users/[^/]+/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Masked Sprite\.lnk)");
  const auto shortcut = std::ranges::find_if(
      added, [&](const std::string& path) { return std::regex_match(path, shortcutPath); });
  ASSERT_NE(shortcut, added.end())
      << "no shortcut in the user's Start menu; installed:" << Lines(added);
  const std::string link = ReadBytes(drive / *shortcut);
  const std::optional<std::string> target =
      ShellLinkTarget(std::span(reinterpret_cast<const uint8_t*>(link.data()), link.size()));
  ASSERT_TRUE(target) << "the shortcut names no local program";
  const std::regex userProgram(
      R"(C:\\users\\[^\\]+\\AppData\\Local\\Programs\\masked-sprite\\masked-sprite\.exe)",
      std::regex::icase);
  EXPECT_TRUE(std::regex_match(*target, userProgram)) << "the shortcut starts " << *target;
  std::string relative = target->substr(3);
  std::ranges::replace(relative, '\\', '/');
  const fs::path program = drive / relative;
  ASSERT_TRUE(fs::is_regular_file(program))
      << "the shortcut's target " << *target << " is not there";
  EXPECT_NE(ReadBytes(Prefix->Path() / "user.reg").find(UninstallKey), std::string::npos)
      << "the program is not listed for uninstalling";

  StartWithFirstFrame(program.string());
  if (HasFatalFailure()) return;
  X().RequestClose(FormWindow);
  const std::optional<int> status = App->WaitForExit(ExitTimeout);
  ASSERT_EQ(status, 0) << "the installed program is " << DescribeStatus(status);
  App.reset();

  const harness::CommandResult uninstall =
      harness::RunCommand({"wine", (program.parent_path() / "Uninstall.exe").string(), "/S"},
                          environment, InstallTimeout);
  ASSERT_EQ(uninstall.ExitStatus, 0) << uninstall.Output;
  // The uninstaller works from a copy of itself, which goes on after the first has returned:
  // the prefix's server ends when it has.
  const harness::CommandResult done =
      harness::RunCommand({"wineserver", "-w"}, environment, InstallTimeout);
  ASSERT_EQ(done.ExitStatus, 0) << done.Output;
  const std::set<std::string> after = DriveContents(drive);
  // That copy in the user's temporary folder is Windows' to remove, at the next restart, as
  // for every uninstaller made with NSIS.
  const std::regex uninstallerCopy(
      R"(users/[^/]+/(AppData/Local/)?Temp/~nsu[^/]*\.tmp(/Un[^/]*\.exe)?)");
  std::vector<std::string> left;
  for (const std::string& path : Without(after, before)) {
    if (!std::regex_match(path, uninstallerCopy)) left.push_back(path);
  }
  EXPECT_TRUE(left.empty()) << "the uninstaller left" << Lines(left);
  const std::vector<std::string> gone = Without(before, after);
  EXPECT_TRUE(gone.empty()) << "the install and uninstall took away" << Lines(gone);
  EXPECT_EQ(ReadBytes(Prefix->Path() / "user.reg").find(UninstallKey), std::string::npos)
      << "the program is still listed for uninstalling";
}

using testing_support::InBlocks;

// Windows DPI: the program is per-monitor DPI aware, takes the dpi of its monitor (Wine's,
// LogPixels in the prefix's registry) over 96 as the desktop's scale, and draws at that scale
// made whole, lowered until the window fits the screen.
struct DpiCase {
  const char* Name;
  int Dpi;
  platform::Size Screen;
  int32_t Scale;
  friend void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.Name; }
};

constexpr int DefaultDpi = 96;

class WineDpi : public WineTest, public ::testing::WithParamInterface<DpiCase> {
 protected:
  void SetUp() override {
    ServerOptions.Screens = {
        {.Width = GetParam().Screen.Width, .Height = GetParam().Screen.Height}};
    WineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_THROW(Prefix->SetDpi(GetParam().Dpi));
    DpiChanged = true;
  }

  void TearDown() override {
    WineTest::TearDown();
    // The other tests run at Windows' default dpi.
    if (DpiChanged) Prefix->SetDpi(DefaultDpi);
  }

  bool DpiChanged = false;
};

TEST_P(WineDpi, DrawsEveryPixelAsAnExactBlockOfTheMonitorsScale) {
  StartForm(UnderWine(WindowsProgram));
  if (HasFatalFailure()) return;
  const int32_t k = GetParam().Scale;
  const std::optional<platform::Rect> client = X().ClientGeometry(FormWindow);
  ASSERT_TRUE(client) << "expected to read the window's geometry";
  EXPECT_EQ(client->Width, Form->ClientSize().Width * k);
  EXPECT_EQ(client->Height, Form->ClientSize().Height * k);
  // All of the window on the screen, openbox's title bar above it.
  EXPECT_GE(client->X, 0);
  EXPECT_GT(client->Y, 0);
  EXPECT_LE(client->X + client->Width, GetParam().Screen.Width);
  EXPECT_LE(client->Y + client->Height, GetParam().Screen.Height);
  const platform::Image first = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), k);
  const platform::Image got = WaitForScreen(first);
  ASSERT_TRUE(got == first) << "expected the first frame in " << k << " x " << k
                            << " blocks: " << Mismatch(got, first);
  // The window's icons are the executable's square ones in the sizes the dpi asks for, Windows'
  // large and small icons (32 and 16 pixels at 96 dpi), not one image of the sprite's own
  // 125 x 113 squeezed into a square.
  const std::vector<platform::Size> icons = WindowIconSizes(X(), FormWindow);
  for (const int32_t side : {32 * GetParam().Dpi / DefaultDpi, 16 * GetParam().Dpi / DefaultDpi}) {
    EXPECT_TRUE(std::find(icons.begin(), icons.end(), platform::Size{side, side}) != icons.end())
        << "expected a " << side << " x " << side << " icon among " << icons.size();
  }
  for (const platform::Size icon : icons) {
    EXPECT_EQ(icon.Width, icon.Height) << "an icon of " << icon.Width << " x " << icon.Height;
  }
  if (const std::optional<platform::Image> framed = FramedShot(X(), FormWindow)) {
    Keep(*framed, "framed");
  }

  // A click in the middle of the mask panel, in device pixels, gives it the focus.
  const platform::Rect mask = Form->PictureMirror.OuterRect();
  ClickProgram({(mask.X + mask.Width / 2) * k, (mask.Y + mask.Height / 2) * k});
  Form->SetFocus(Form->PictureMirror);
  const platform::Image focused = InBlocks(ExpectedFrame(scene::StartX, scene::StartY), k);
  const platform::Image after = WaitForScreen(focused);
  EXPECT_TRUE(after == focused) << "expected the click to focus the mask panel: "
                                << Mismatch(after, focused);
}

// SDL's start-up takes other paths by the Windows version (its dark-mode code loads uxtheme
// functions by ordinal on Windows 10): the window opens with its exact first frame at each.
class WineVersions : public WineTest, public ::testing::WithParamInterface<std::string_view> {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_THROW(Prefix->SetWindowsVersion(GetParam()));
    VersionChanged = true;
  }

  void TearDown() override {
    WineTest::TearDown();
    // The other tests run at the run's own version.
    if (VersionChanged) Prefix->SetWindowsVersion(WINE_WINDOWS_VERSION);
  }

  bool VersionChanged = false;
};

TEST_P(WineVersions, OpenWithTheExactFirstFrame) {
  StartWithFirstFrame();
}

INSTANTIATE_TEST_SUITE_P(Windows, WineVersions, ::testing::Values("win10", "win7"),
                         [](const auto& info) { return std::string(info.param); });

// A screen with room for the window at scale 2, title bar included.
constexpr platform::Size Roomy{1600, 1200};

INSTANTIATE_TEST_SUITE_P(Dpis, WineDpi,
                         ::testing::Values(DpiCase{"Dpi96", 96, Roomy, 1},
                                           // 1.25 rounds down, 1.5 up.
                                           DpiCase{"Dpi120", 120, Roomy, 1},
                                           DpiCase{"Dpi144", 144, Roomy, 2},
                                           DpiCase{"Dpi192", 192, Roomy, 2},
                                           // 1022 rows and a title bar do not fit in 768.
                                           DpiCase{"Dpi192OnA1366x768Screen", 192, {1366, 768}, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace windows_e2e
