// The Windows build under Wine, on a private Xvfb with openbox: its window, its first frame, the
// arrow keys and Tab through real key events, closing, the error box of a damaged picture, and
// its size and blocks at the dpi Wine gives its monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "harness/WindowFixture.h"
#include "harness/WindowManager.h"
#include "support/ImageDifference.h"
#include "windows/FramedShot.h"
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
  void StartWithFirstFrame() {
    StartForm(UnderWine(WindowsProgram));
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
