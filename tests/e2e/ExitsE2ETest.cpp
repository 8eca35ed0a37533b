// Every way out of the program when its display misbehaves: a deaf or stopped display, a
// compositor that dies, RandR without outputs, resource limits; and the title bar on Wayland
// from the first frame on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/NestedDisplayFixture.h"
#include "harness/RuntimeDirectory.h"
#include "harness/UnprivilegedUser.h"
#include "support/Prerequisite.h"

namespace e2e {
namespace {

using harness::DescribeStatus;
using harness::HoldTime;
using harness::ScreenTimeout;
using harness::StillInterval;
using harness::WindowTimeout;
using std::chrono::milliseconds;

// How long the program may take to end by itself once its display has failed it.
constexpr milliseconds ExitLimit{5000};
// SIGTERM must end the program within a second, whatever it is blocked in.
constexpr milliseconds SignalDeadline{1000};
// A second signal within the first one's grace (half a second) ends it as the first does.
constexpr milliseconds SignalGap{50};
// Long enough for the program to be stuck in its first round trip, or in its wait for a buffer.
constexpr milliseconds StuckTime{700};

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// One line of the program's own, and the status of an error.
void ExpectOneLine(harness::Program& app, std::string_view cause) {
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = app.Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: ")) << errors;
  EXPECT_EQ(Lines(errors), 1) << errors;
  EXPECT_NE(errors.find(cause), std::string::npos)
      << "expected the cause \"" << cause << "\" in: " << errors;
}

// What the program says when a signal had to end it without its event loop.
constexpr std::string_view NoAnswer = "the display did not answer, so SIG";

// SIGTERM (or SIGINT, twice) ends it within the deadline, with the status of an error and one
// line saying that the display did not answer.
void ExpectEndsOnSigterm(harness::Program& app, int signal = SIGTERM, int times = 1) {
  ASSERT_TRUE(app.Running()) << "the program ended before the signal: "
                             << DescribeStatus(app.WaitForExit(milliseconds{0})) << ", stderr:\n"
                             << app.Stderr();
  for (int i = 0; i < times; ++i) {
    // Signals of one kind sent together merge into one; the second comes as a user's would.
    if (i > 0) std::this_thread::sleep_for(SignalGap);
    app.Signal(signal);
  }
  const std::optional<int> status = app.WaitForExit(SignalDeadline);
  EXPECT_TRUE(status) << "the signal did not end the program within " << SignalDeadline.count()
                      << " ms";
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = app.Stderr();
  EXPECT_EQ(Lines(errors), 1) << errors;
  EXPECT_NE(errors.find(NoAnswer), std::string::npos) << errors;
}

// "MASKED_SPRITE_RUN=<unique>": every process the program starts inherits it, so that the test
// finds them all, the error box's among them, wherever they went in the process tree.
std::string RunTag() {
  static std::atomic<int> count{0};
  return "MASKED_SPRITE_RUN=" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// The processes whose environment holds `tag`, by their names.
std::vector<std::string> ProcessesWith(const std::string& tag) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    const std::string variables{std::istreambuf_iterator<char>(environ), {}};
    if (variables.find(tag + '\0') == std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    found.push_back(name + " (" + pid + ")");
  }
  return found;
}

// Waits until no process holds `tag` any more; says which still do after `limit`.
std::vector<std::string> LeftBehind(const std::string& tag, milliseconds limit) {
  std::vector<std::string> left;
  harness::PollUntil(limit, [&] {
    left = ProcessesWith(tag);
    return left.empty();
  });
  return left;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

class Exits : public NestedDisplayFixture {
 protected:
  // A stopped server or compositor is let go on again before anything talks to it.
  void TearDown() override {
    if (Server) Server->Signal(SIGCONT);
    if (Weston) Weston->Signal(SIGCONT);
    NestedDisplayFixture::TearDown();
  }

  // The program on the Xvfb, its window found and its first frame shown.
  void StartOnX() {
    Start(ProgramOn(Server->DisplayName()));
    Output = FindWindow(Form->Caption());
    ASSERT_NE(Output, 0u);
    const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
    ASSERT_TRUE(FindFrame(first)) << ProgramState() << Mismatch(first);
  }

  // Waits for `app`'s window or its end, whichever comes first, within ExitLimit; whether the
  // window came.
  bool OpensItsWindow(harness::Program& app) {
    bool opened = false;
    harness::PollUntil(ExitLimit, [&] {
      opened = X().FindWindow(Form->Caption(), milliseconds{0}).has_value();
      return opened || !app.Running();
    });
    return opened;
  }

  void StartOnWeston() {
    StartWeston();
    if (IsSkipped() || HasFatalFailure()) return;
    StartProgram();
    const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
    ASSERT_TRUE(FindFrame(first)) << "on weston; " << ProgramState() << Mismatch(first);
  }
};

// A Wayland socket that takes the connection and never answers: the program waits in its first
// round trip, and a signal must still end it.
TEST_F(Exits, ADeafWaylandSocketEndsOnSigterm) {
  harness::RuntimeDirectory runtime("masked-sprite-deaf");
  const std::string path = (runtime.Path() / "deaf").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // The kernel completes each connection in the backlog; nothing ever reads or writes on it.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  Start(ProgramOn(std::nullopt, {runtime.Variable(), "WAYLAND_DISPLAY=deaf"}));
  std::this_thread::sleep_for(StuckTime);
  ExpectEndsOnSigterm(*App);
  close(listener);
}

// An X server or a compositor stopped (SIGSTOP) before the program starts or while it runs.
enum class Stopped {
  XvfbBeforeStart,
  XvfbWhileRunning,
  WestonBeforeStart,
  WestonWhileRunning,
  WestonWithAKeyHeld
};

struct StoppedCase {
  const char* Name;
  Stopped When;
  int Signal = SIGTERM;
  int Times = 1;
  friend void PrintTo(const StoppedCase& c, std::ostream* out) { *out << c.Name; }
};

class StoppedDisplays : public Exits, public ::testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedDisplays, EndOnSigtermWithinASecond) {
  StartServer();
  switch (GetParam().When) {
    case Stopped::XvfbBeforeStart:
      Server->Signal(SIGSTOP);
      Start(ProgramOn(Server->DisplayName()));
      break;
    case Stopped::XvfbWhileRunning:
      StartOnX();
      if (HasFatalFailure()) return;
      Server->Signal(SIGSTOP);
      break;
    case Stopped::WestonBeforeStart:
      StartWeston();
      if (IsSkipped() || HasFatalFailure()) return;
      Weston->Signal(SIGSTOP);
      StartProgram();
      break;
    case Stopped::WestonWhileRunning:
    case Stopped::WestonWithAKeyHeld:
      StartOnWeston();
      if (IsSkipped() || HasFatalFailure()) return;
      // A key held keeps the program drawing, so that it waits for weston to free a buffer.
      if (GetParam().When == Stopped::WestonWithAKeyHeld) X().KeyDown("Right");
      std::this_thread::sleep_for(HoldTime);
      Weston->Signal(SIGSTOP);
      break;
  }
  std::this_thread::sleep_for(StuckTime);
  ExpectEndsOnSigterm(*App, GetParam().Signal, GetParam().Times);
  if (GetParam().When == Stopped::WestonWithAKeyHeld) {
    Weston->Signal(SIGCONT);
    X().KeyUp("Right");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedDisplays,
    ::testing::Values(
        StoppedCase{"XvfbBeforeStart", Stopped::XvfbBeforeStart},
        StoppedCase{"XvfbWhileRunning", Stopped::XvfbWhileRunning},
        StoppedCase{"WestonBeforeStart", Stopped::WestonBeforeStart},
        StoppedCase{"WestonWhileRunning", Stopped::WestonWhileRunning},
        StoppedCase{"WestonWithAKeyHeld", Stopped::WestonWithAKeyHeld},
        StoppedCase{"XvfbWhileRunningSigintTwice", Stopped::XvfbWhileRunning, SIGINT, 2},
        StoppedCase{"WestonWithAKeyHeldSigintTwice", Stopped::WestonWithAKeyHeld, SIGINT, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// A compositor that dies is reported as a lost X server is: one line, status 1.
struct LostCase {
  const char* Name;
  int Signal;
  bool KeyHeld;
  friend void PrintTo(const LostCase& c, std::ostream* out) { *out << c.Name; }
};

class LostCompositor : public Exits, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostCompositor, EndsItWithOneLine) {
  StartOnWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  if (GetParam().KeyHeld) X().KeyDown("Right");
  std::this_thread::sleep_for(HoldTime);
  Weston->Signal(GetParam().Signal);
  ExpectOneLine(*App, "was lost");
  if (GetParam().KeyHeld) X().KeyUp("Right");
}

INSTANTIATE_TEST_SUITE_P(Weston, LostCompositor,
                         ::testing::Values(LostCase{"Terminated", SIGTERM, false},
                                           LostCase{"Killed", SIGKILL, false},
                                           LostCase{"TerminatedWithAKeyHeld", SIGTERM, true},
                                           LostCase{"KilledWithAKeyHeld", SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// SIGTERM to the program and to its process group at once, as GNU timeout sends it: the two
// may arrive one after the other, and the display answers, so the loop takes them and the
// program ends as a close ends it, with status 0 and nothing said.
TEST_F(Exits, SigtermToTheProgramAndItsGroupEndsItAsACloseDoes) {
  constexpr int Runs = 100;
  StartServer();
  int wrong = 0;
  std::string first;
  for (int run = 0; run < Runs; ++run) {
    // setsid gives the program a process group of its own, the tests' one left out.
    harness::Program app(ProgramOn(Server->DisplayName(), {}, {"setsid"}));
    ASSERT_TRUE(X().FindWindow(Form->Caption(), WindowTimeout)) << app.Describe();
    ::kill(app.Pid(), SIGTERM);
    ::kill(-app.Pid(), SIGTERM);
    const std::optional<int> status = app.WaitForExit(SignalDeadline);
    if (status == 0 && app.Stderr().empty()) continue;
    if (wrong++ == 0) first = "run " + std::to_string(run) + ": " + app.Describe();
  }
  EXPECT_EQ(wrong, 0) << wrong << " of " << Runs << " runs ended otherwise; the first, " << first;
}

// An X server whose RandR outputs are all off still has its screen: the window opens there,
// centred on the screen's size.
TEST_F(Exits, RandrWithEveryOutputOffStillOpensTheWindowCentred) {
  StartServer({});
  const std::vector<std::string> environment =
      harness::CleanEnvironment({"DISPLAY=" + Server->DisplayName()});
  const platform::Size screen = X().ScreenSize();
  const std::string size = std::to_string(screen.Width) + "x" + std::to_string(screen.Height);
  const harness::CommandResult off = harness::RunCommand(
      {"xrandr", "--output", "screen", "--off", "--fb", size}, environment, WindowTimeout);
  ASSERT_EQ(off.ExitStatus, 0) << off.Output;
  const harness::CommandResult active =
      harness::RunCommand({"xrandr", "--listactivemonitors"}, environment, WindowTimeout);
  if (active.Output.find("Monitors: 0") == std::string::npos) {
    // Xvfb takes the request and keeps its one CRTC on.
    MISSING_PREREQUISITE() << "this Xvfb keeps its RandR output on: " << active.Output;
  }
  StartOnX();
  if (HasFatalFailure()) return;
  const std::optional<platform::Rect> client = X().ClientGeometry(Output);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->X, (screen.Width - Form->ClientSize().Width) / 2);
  EXPECT_EQ(client->Y, (screen.Height - Form->ClientSize().Height) / 2);
}

// Resource limits: every limit that lets the program load but not start ends it with one line
// naming the cause. The limits are found by trying, from one the loader fails under upwards,
// since what the libraries need differs between builds.
struct LimitCase {
  const char* Name;
  const char* Ulimit;
  int From;
  int Step;
  const char* Cause;
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.Name; }
};

class Limits : public Exits, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limits, EndItWithOneLineNamingTheCause) {
#ifdef MASKED_SPRITE_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs its own memory and descriptors";
#endif
  constexpr int MaxTries = 40;
  StartServer({});
  int failing = 0;
  for (int i = 0, limit = GetParam().From; i < MaxTries; ++i, limit += GetParam().Step) {
    const std::string shell = std::string("ulimit ") + GetParam().Ulimit + " " +
                              std::to_string(limit) + " && exec \"$0\"";
    harness::Program app(ProgramOn(Server->DisplayName(), {}, {"sh", "-c", shell}));
    const bool opened = OpensItsWindow(app);
    if (opened && app.Running()) break;  // enough for the whole program
    // The loader's own refusal, of the program itself (a helper's, zenity's for a box, counts
    // as the program's failure).
    const std::string errors = app.Stderr();
    if (!errors.starts_with("masked-sprite: ") &&
        errors.find("error while loading shared libraries") != std::string::npos) {
      continue;
    }
    // The error box may be up (the display was reached); a signal ends it as a logout would.
    if (app.Running()) app.Signal(SIGTERM);
    SCOPED_TRACE(std::string("ulimit ") + GetParam().Ulimit + " " + std::to_string(limit));
    ExpectOneLine(app, GetParam().Cause);
    ++failing;
  }
  RecordProperty("FailingLimits", failing);
  if (failing == 0)
    MISSING_PREREQUISITE() << "no limit between the loader's and the program's needs";
}

INSTANTIATE_TEST_SUITE_P(
    Ulimits, Limits,
    ::testing::Values(LimitCase{"OpenFiles", "-n", 3, 1, "too many open files"},
                      LimitCase{"VirtualMemory", "-v", 16384, 2048, "out of memory"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stack of 16 to 28 KiB (ulimit -s): the program opens its window or ends with one line, never
// a silent SIGSEGV. Below about 20 KiB the loader itself sometimes runs out while it maps the
// libraries (glibc's _dl_map_object_from_fd, before any code of the program runs); its debug
// log, which the loader writes before it hands over to the program, tells those runs apart.
TEST_F(Exits, ATinyStackOpensTheWindowOrEndsWithOneLine) {
#ifdef MASKED_SPRITE_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs a stack of its own";
#endif
  constexpr int RunsEach = 3;
  StartServer({});
  harness::RuntimeDirectory logs("masked-sprite-stack");
  int loaders = 0;
  for (int kib = 16; kib <= 28; kib += 2) {
    for (int run = 0; run < RunsEach; ++run) {
      SCOPED_TRACE("ulimit -s " + std::to_string(kib) + ", run " + std::to_string(run));
      const std::filesystem::path log =
          logs.Path() / ("ld-" + std::to_string(kib) + "-" + std::to_string(run));
      const std::string shell = "ulimit -s " + std::to_string(kib) + " && exec \"$0\"";
      harness::Program app(ProgramOn(Server->DisplayName(),
                                     {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log.string()},
                                     {"sh", "-c", shell}));
      const bool opened = OpensItsWindow(app);
      if (opened && app.Running()) continue;
      const std::optional<int> status = app.WaitForExit(ExitLimit);
      std::ifstream debug(log.string() + "." + std::to_string(app.Pid()));
      const std::string loaded{std::istreambuf_iterator<char>(debug), {}};
      const bool handedOver =
          loaded.find("transferring control: " MASKED_SPRITE_PROGRAM) != std::string::npos;
      if (status == -SIGSEGV && app.Stderr().empty() && !handedOver) {
        ++loaders;
        continue;
      }
      EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
      EXPECT_EQ(app.Stderr(), "masked-sprite: the stack ran out: its limit (ulimit -s) is " +
                                  std::to_string(kib) + " KiB, too little for the program\n");
    }
  }
  RecordProperty("LoaderFaults", loaders);
}

// The error box on X11 (SDL's own, in a process SDL forks) and on Wayland (zenity): SIGTERM
// ends the program within a second with the error's status, and the box with it.
enum class BoxOn { X11, Weston };

class ErrorBoxes : public Exits, public ::testing::WithParamInterface<BoxOn> {};

TEST_P(ErrorBoxes, EndWithTheProgramOnSigterm) {
  const std::string tag = RunTag();
  StartServer();
  if (GetParam() == BoxOn::X11) {
    Start(ProgramOn(Server->DisplayName(), {tag}, {}, MASKED_SPRITE_DAMAGED_PROGRAM));
    ASSERT_TRUE(X().FindWindow("masked-sprite", WindowTimeout))
        << "expected the error box; " << ProgramState();
  } else {
    StartWeston();
    if (IsSkipped() || HasFatalFailure()) return;
    StartOnCompositor(ProgramOn(std::nullopt, {tag}, {}, MASKED_SPRITE_DAMAGED_PROGRAM));
    // zenity shows the box on Wayland: its window on weston's output, as a new colour there.
    bool zenity = false;
    harness::PollUntil(WindowTimeout, [&] {
      zenity = Joined(ProcessesWith(tag)).find("zenity") != std::string::npos;
      return zenity || !App->Running();
    });
    ASSERT_TRUE(zenity) << "expected zenity's box; processes of the run: "
                        << Joined(ProcessesWith(tag)) << "; " << ProgramState();
    std::this_thread::sleep_for(StuckTime);
  }
  App->Signal(SIGTERM);
  const std::optional<int> status = App->WaitForExit(SignalDeadline);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = App->Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: floor.jpg: damaged JPEG data")) << errors;
  EXPECT_EQ(Lines(errors), 1) << errors;
  const std::vector<std::string> left = LeftBehind(tag, SignalDeadline);
  EXPECT_TRUE(left.empty()) << "left behind: " << Joined(left);
  if (GetParam() == BoxOn::X11) {
    // SDL shows the box through zenity where it can, a client of its own: its window goes once
    // the server has read the end of zenity's connection, a moment after the process.
    EXPECT_TRUE(harness::PollUntil(SignalDeadline, [&] {
      return !X().FindWindow("masked-sprite", milliseconds{0});
    })) << "the box is still shown";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, ErrorBoxes, ::testing::Values(BoxOn::X11, BoxOn::Weston),
                         [](const auto& info) {
                           return info.param == BoxOn::X11 ? "X11" : "Weston";
                         });

// A display that is announced but cannot be reached gets no box (whose helper, zenity, would
// add lines of its own): the error's one line, the error's status, no process left.
struct UnreachedCase {
  const char* Name;
  std::vector<std::string> Environment;
  friend void PrintTo(const UnreachedCase& c, std::ostream* out) { *out << c.Name; }
};

class UnreachedDisplays : public ::testing::TestWithParam<UnreachedCase> {};

TEST_P(UnreachedDisplays, ShowNoBox) {
  harness::RuntimeDirectory runtime("masked-sprite-unreached");
  const std::string tag = RunTag();
  std::vector<std::string> environment = GetParam().Environment;
  environment.push_back(runtime.Variable());
  environment.push_back(tag);
  harness::Program app(ProgramOn(std::nullopt, environment, {}, MASKED_SPRITE_DAMAGED_PROGRAM));
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  if (!status) app.Signal(SIGKILL);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status)
                       << " (an error box waiting?); processes of the run: "
                       << Joined(ProcessesWith(tag));
  const std::string errors = app.Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: floor.jpg: damaged JPEG data")) << errors;
  EXPECT_EQ(Lines(errors), 1) << errors;
  const std::vector<std::string> left = LeftBehind(tag, SignalDeadline);
  EXPECT_TRUE(left.empty()) << "left behind: " << Joined(left);
}

INSTANTIATE_TEST_SUITE_P(
    ErrorBox, UnreachedDisplays,
    ::testing::Values(UnreachedCase{"NoXServerThere", {"DISPLAY=:999"}},
                      UnreachedCase{"GarbageDisplay", {"DISPLAY=garbage"}},
                      UnreachedCase{"MissingWaylandSocket", {"WAYLAND_DISPLAY=missing"}},
                      UnreachedCase{"BothUnreached", {"DISPLAY=:999", "WAYLAND_DISPLAY=missing"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// What keeps the program from its display, named: the variable a forced video driver lacks, a
// relative runtime directory, one we may not enter.
struct CauseCase {
  const char* Name;
  std::vector<std::string> Environment;
  // Whether the runtime directory is a private one of root's that the program, run as an
  // ordinary user, may not enter.
  bool Unprivileged;
  const char* Line;
  friend void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.Name; }
};

class Causes : public ::testing::TestWithParam<CauseCase> {};

TEST_P(Causes, AreNamedInOneLine) {
  harness::RuntimeDirectory runtime("masked-sprite-causes");
  std::vector<std::string> environment = GetParam().Environment;
  for (std::string& variable : environment) {
    if (variable == "XDG_RUNTIME_DIR=<private>") variable = runtime.Variable();
  }
  std::vector<std::string> wrapper;
  if (GetParam().Unprivileged) {
    const harness::UnprivilegedUser user = harness::CompositorUser();
    wrapper = user.Prefix;
    // An ordinary user running the tests is kept out of the directory by its mode instead.
    if (wrapper.empty()) std::filesystem::permissions(runtime.Path(), std::filesystem::perms::none);
  }
  harness::Program app(ProgramOn(std::nullopt, environment, wrapper));
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  if (GetParam().Unprivileged) {
    std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  std::string expected = std::string("masked-sprite: cannot open the window: ") + GetParam().Line;
  const std::string marker = "<private>";
  if (const size_t at = expected.find(marker); at != std::string::npos) {
    expected.replace(at, marker.size(), runtime.Path().string());
  }
  EXPECT_EQ(app.Stderr(), expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Display, Causes,
    ::testing::Values(
        CauseCase{"X11DriverWithoutDisplay",
                  {"SDL_VIDEODRIVER=x11"},
                  false,
                  "SDL_VIDEODRIVER asks for X11, but DISPLAY is not set"},
        CauseCase{"WaylandDriverWithoutWaylandDisplay",
                  {"SDL_VIDEODRIVER=wayland", "XDG_RUNTIME_DIR=<private>"},
                  false,
                  "SDL_VIDEODRIVER asks for Wayland, but WAYLAND_DISPLAY is not set"},
        CauseCase{"RelativeRuntimeDirectory",
                  {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=run/user"},
                  false,
                  "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR (run/user) is a relative path, so "
                  "the Wayland display cannot be reached"},
        CauseCase{"RuntimeDirectoryWeMayNotEnter",
                  {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=<private>"},
                  true,
                  "cannot reach the display at WAYLAND_DISPLAY=wayland-0 (permission denied: "
                  "<private>/wayland-0)"},
        // Values from outside stay in the one line, and reach no terminal as commands.
        CauseCase{"ForgedLineInDisplay",
                  {"DISPLAY=:999\nmasked-sprite: forged\x1b[2J"},
                  false,
                  "no display found at DISPLAY=:999\\nmasked-sprite: forged\\x1b[2J"},
        CauseCase{"TerminalTitleInRuntimeDirectory",
                  {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=run\x1b]0;title\a"},
                  false,
                  "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR (run\\x1b]0;title\\x07) is a "
                  "relative path, so the Wayland display cannot be reached"},
        // SDL's error text quotes the driver asked for.
        CauseCase{"ForgedLineInSdlsError",
                  {"SDL_VIDEODRIVER=dummy\nmasked-sprite: forged"},
                  false,
                  "dummy\\nmasked-sprite: forged not available"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A 64 KiB display name is cut, in the variable and in the path that holds it alike.
TEST(LongValues, AreCutWithAnEllipsis) {
  harness::RuntimeDirectory runtime("masked-sprite-long");
  const std::string name(64 * 1024, 'w');
  harness::Program app(ProgramOn(std::nullopt, {runtime.Variable(), "WAYLAND_DISPLAY=" + name}));
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  // 127 characters of each and the ellipsis.
  constexpr size_t Shown = 127;
  const std::string path = (runtime.Path() / name).string().substr(0, Shown);
  EXPECT_EQ(app.Stderr(),
            "masked-sprite: cannot open the window: cannot reach the display at "
            "WAYLAND_DISPLAY=" +
                name.substr(0, Shown) + "… (file name too long: " + path + "…)\n");
}

// A video driver that opens no window anyone can see is refused, though the X server is there:
// one line naming it and the drivers that would show the window.
struct BlindCase {
  const char* Name;
  const char* Variable;
  const char* Driver;
  friend void PrintTo(const BlindCase& c, std::ostream* out) { *out << c.Name; }
};

class BlindDrivers : public Exits, public ::testing::WithParamInterface<BlindCase> {};

TEST_P(BlindDrivers, AreRefusedWithOneLine) {
  StartServer();
  harness::Program app(ProgramOn(Server->DisplayName(),
                                 {std::string(GetParam().Variable) + "=" + GetParam().Driver}));
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  const std::string errors = app.Stderr();
  EXPECT_TRUE(errors.starts_with("masked-sprite: cannot open the window: the video driver " +
                                 std::string(GetParam().Driver) +
                                 " (SDL_VIDEODRIVER) shows no window; these show one: "))
      << errors;
  EXPECT_NE(errors.find("x11"), std::string::npos) << errors;
  EXPECT_EQ(Lines(errors), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Display, BlindDrivers,
    ::testing::Values(BlindCase{"Dummy", "SDL_VIDEODRIVER", "dummy"},
                      BlindCase{"Offscreen", "SDL_VIDEODRIVER", "offscreen"},
                      BlindCase{"Evdev", "SDL_VIDEODRIVER", "evdev"},
                      // SDL's own name for the hint, in capitals: SDL takes either.
                      BlindCase{"OffscreenByTheHintsName", "SDL_VIDEO_DRIVER", "offscreen"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Whether every pixel of `area` of `image` has one colour: an unpainted strip.
bool OneColour(const platform::Image& image, const platform::Rect& area) {
  for (int32_t y = area.Y; y < area.Bottom(); ++y) {
    for (int32_t x = area.X; x < area.Right(); ++x) {
      if (image.At(x, y) != image.At(area.X, area.Y)) return false;
    }
  }
  return true;
}

// On weston, libdecor draws the title bar; it must come with the first frame, with the pointer
// nowhere near the window and no input at all. weston offers xdg-decoration and answers with
// client-side decorations, as cage does. libdecor's subsurfaces are shown with the window's next
// commit after they are drawn (platform/sdl/QUIRKS.md, 22): without that commit the bar stays
// away until the next key, click or pointer move; with it, a slow build (the sanitizers' on two
// cores) may show the frame a moment before the bar, so the bar has TitleBarGrace to follow.
constexpr milliseconds TitleBarGrace{250};

TEST_F(Exits, TheTitleBarComesWithTheFirstFrameOnWeston) {
  StartWeston();
  if (IsSkipped() || HasFatalFailure()) return;
  // weston's desktop once it is drawn: black at first, then its pattern, then still.
  std::optional<platform::Image> background = OutputShot();
  ASSERT_TRUE(background);
  const auto deadline = std::chrono::steady_clock::now() + ScreenTimeout;
  for (;;) {
    std::this_thread::sleep_for(StillInterval);
    const std::optional<platform::Image> again = OutputShot();
    ASSERT_TRUE(again);
    const bool drawn = !OneColour(*again, again->Bounds());
    const bool still = *again == *background;
    background = again;
    if ((drawn && still) || std::chrono::steady_clock::now() >= deadline) break;
  }
  ASSERT_FALSE(OneColour(*background, background->Bounds())) << "weston drew no desktop";
  StartProgram();
  const platform::Image first = ExpectedFrame(scene::StartX, scene::StartY);
  const std::optional<platform::Point> at = FindFrame(first);
  ASSERT_TRUE(at) << ProgramState() << Mismatch(first);
  // A strip just above the client area, where the title bar lies; without one it is weston's
  // desktop as it was before the program started, or a bar left unpainted in one colour.
  constexpr int32_t StripHeight = 16;
  ASSERT_GE(at->Y, StripHeight + 2) << "the window lies at the top of the output";
  const platform::Rect strip{at->X, at->Y - StripHeight - 2, first.Width(), StripHeight};
  const int64_t area = int64_t{strip.Width} * strip.Height;
  const auto unchangedIn = [&](const platform::Image& shot) {
    int64_t unchanged = 0;
    for (int32_t y = strip.Y; y < strip.Bottom(); ++y) {
      for (int32_t x = strip.X; x < strip.Right(); ++x) {
        unchanged += shot.At(x, y) == background->At(x, y);
      }
    }
    return unchanged;
  };
  const auto barShown = [&](const platform::Image& shot) {
    return unchangedIn(shot) * 10 < area && !OneColour(shot, strip);
  };
  platform::Image shot = Last;
  bool unreadable = false;
  harness::PollUntil(TitleBarGrace, [&] {
    if (barShown(shot)) return true;
    std::optional<platform::Image> again = OutputShot();
    unreadable = !again;
    if (again) shot = std::move(*again);
    return unreadable;
  });
  ASSERT_FALSE(unreadable) << "cannot read weston's output";
  EXPECT_LT(unchangedIn(shot) * 10, area)
      << unchangedIn(shot) << " of " << area
      << " pixels above the window are weston's desktop: no title bar with the first frame; the "
         "output is "
      << Keep(shot, "output");
  EXPECT_FALSE(OneColour(shot, strip))
      << "the strip above the window is one colour: a title bar left unpainted; the output is "
      << Keep(shot, "output");
}

}  // namespace
}  // namespace e2e
