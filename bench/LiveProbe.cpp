// Measures the real program on an X server: start-up time, CPU, tick rate, memory and closing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using std::chrono::milliseconds;

// What the program shows: the window's title and size, where the floor's client area lies in
// it, and where the top run of the sprite's colour lies in the sprite image.
constexpr std::string_view WindowTitle = "Form1";
constexpr int WindowWidth = 532;
constexpr int WindowHeight = 511;
constexpr int FloorLeft = 10;
constexpr int FloorTop = 10;
constexpr int FloorWidth = 509;
constexpr int FloorHeight = 373;
constexpr int StartX = 100;
constexpr int StartY = 100;
constexpr int SpriteRunColumn = 54;
constexpr int SpriteRunRow = 15;
constexpr int SpriteRunLength = 10;
constexpr uint32_t SpriteColor = 0xFF0080;  // R255 G0 B128
constexpr int StepPixels = 10;
constexpr milliseconds TickInterval{10};

// The window pixel that holds the sprite's colour in the first frame, and the window row that
// holds the sprite's top run for as long as only PosX changes.
constexpr int FirstFramePixelX = FloorLeft + StartX + SpriteRunColumn;
constexpr int SpriteRunWindowRow = FloorTop + StartY + SpriteRunRow;

// How long each phase lasts and how often it looks.
constexpr milliseconds FramePollInterval{1};
constexpr std::chrono::seconds FirstFrameDeadline{10};
constexpr milliseconds FocusSettleTime{250};
constexpr std::chrono::seconds IdleWindow{5};
constexpr std::chrono::seconds HeldWindow{5};
constexpr std::chrono::seconds TickPhaseLength{5};
constexpr milliseconds LongestSegmentHold{350};
constexpr milliseconds ShortestSegmentHold{100};
constexpr milliseconds SegmentSettleTime{60};
constexpr std::chrono::seconds CloseDeadline{5};
constexpr milliseconds ExitPollInterval{5};
constexpr std::chrono::seconds SoakSwitchInterval{3};
constexpr std::chrono::seconds SoakSampleInterval{1};
constexpr std::chrono::seconds SoakBaselineAfter{30};
constexpr milliseconds AliveCheckInterval{100};

// The positions between which the tick segments keep the sprite, so that its top run stays
// in view; the run is visible while PosX lies in [-54, 445].
constexpr int SegmentLeftTarget = -50;
constexpr int SegmentRightTarget = 440;
constexpr int RunVisibleFrom = -SpriteRunColumn;
constexpr int RunVisibleTo = FloorWidth - SpriteRunColumn - SpriteRunLength;
// A fit needs this many distinct positions to say anything about the rate.
constexpr size_t FewestFitPositions = 8;

// The goals.
constexpr double IdleCpuGoalPercent = 1.0;
constexpr double HeldCpuGoalPercent = 5.0;
constexpr double TicksPerSecondGoal = 1000.0 / static_cast<double>(TickInterval.count());
constexpr double TicksPerSecondFloor = 98.0;
constexpr long SoakGrowthLimitKiB = 1024;

// Xlib's default error handler ends the process; the window may vanish between two requests,
// and every caller here checks what its request returned instead.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

class ProbeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of the printed table.
struct Measurement {
  std::string Name;
  std::string Value;
  std::string Unit;
  std::string Goal;
  std::string Verdict;
};

std::string Fixed(double value, int decimals) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

std::string MiB(long kib) {
  return Fixed(static_cast<double>(kib) / 1024.0, 2);
}

// The program under test, started with posix_spawn. It is killed if the probe gives up on it,
// so that no run leaves it behind.
class ChildProcess {
 public:
  explicit ChildProcess(const std::string& path) {
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    const int error = posix_spawn(&Pid_, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
      throw ProbeFailure("cannot start " + path + ": " + std::strerror(error));
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (Running()) Kill();
  }

  pid_t Pid() const { return Pid_; }

  // Whether it still runs; reaps it when it has ended.
  bool Running() {
    if (Status_) return false;
    int status = 0;
    const pid_t got = waitpid(Pid_, &status, WNOHANG);
    if (got == Pid_) Status_ = status;
    return !Status_;
  }

  // Its wait status once it has ended.
  std::optional<int> WaitStatus() const { return Status_; }

  // Waits until it ends, but no longer than the deadline.
  std::optional<int> WaitExit(Clock::time_point deadline) {
    while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(ExitPollInterval);
    return Running() ? std::nullopt : Status_;
  }

  void Kill() {
    kill(Pid_, SIGKILL);
    int status = 0;
    if (waitpid(Pid_, &status, 0) == Pid_) Status_ = status;
  }

 private:
  pid_t Pid_ = 0;
  std::optional<int> Status_;
};

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// The program's CPU time so far, all its threads together, from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) throw ProbeFailure("cannot read /proc/PID/stat");
  // The command name may hold spaces and parentheses; the fields start after its last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) throw ProbeFailure("cannot parse /proc/PID/stat");
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> tokens;
  for (std::string token; fields >> token;) tokens.push_back(token);
  // Field 3 (state) is the first token; utime and stime are fields 14 and 15.
  constexpr size_t UtimeToken = 14 - 3;
  constexpr size_t StimeToken = 15 - 3;
  if (tokens.size() <= StimeToken) throw ProbeFailure("short /proc/PID/stat");
  const double ticks = std::stod(tokens[UtimeToken]) + std::stod(tokens[StimeToken]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One "Vm...:" line of /proc/PID/status, in KiB.
long StatusKiB(pid_t pid, std::string_view field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  throw ProbeFailure("no " + std::string(field) + " in /proc/PID/status");
}

// How often all the program's threads have been switched out so far; a program that sleeps
// when idle is switched out only when something wakes it.
long ContextSwitches(pid_t pid) {
  long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "status");
    for (std::string line; std::getline(file, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  if (error) throw ProbeFailure("cannot list /proc/PID/task");
  return total;
}

// Turns pixel values of a TrueColor visual into 0xRRGGBB.
class PixelFormat {
 public:
  PixelFormat() = default;
  explicit PixelFormat(const Visual& visual)
      : RedMask_(visual.red_mask), GreenMask_(visual.green_mask), BlueMask_(visual.blue_mask) {}

  uint32_t Rgb(unsigned long pixel) const {
    return (Channel(pixel, RedMask_) << 16) | (Channel(pixel, GreenMask_) << 8) |
           Channel(pixel, BlueMask_);
  }

 private:
  static uint32_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / maximum);
  }

  unsigned long RedMask_ = 0xFF0000;
  unsigned long GreenMask_ = 0x00FF00;
  unsigned long BlueMask_ = 0x0000FF;
};

// The connection to the X server and the few requests the probe makes through it.
class XConnection {
 public:
  XConnection() {
    Display_ = XOpenDisplay(nullptr);
    if (Display_ == nullptr) throw ProbeFailure("cannot open the display (is DISPLAY set?)");
    XSetErrorHandler(IgnoreXError);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(Display_, &event, &error, &major, &minor)) {
      throw ProbeFailure("the X server has no XTEST extension");
    }
    WmName_ = XInternAtom(Display_, "WM_NAME", False);
    NetWmName_ = XInternAtom(Display_, "_NET_WM_NAME", False);
    WmProtocols_ = XInternAtom(Display_, "WM_PROTOCOLS", False);
    WmDeleteWindow_ = XInternAtom(Display_, "WM_DELETE_WINDOW", False);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection() { XCloseDisplay(Display_); }

  Display* Get() const { return Display_; }

  // The top-level window with the given title, if there is one yet.
  std::optional<Window> FindTopLevel(std::string_view title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(Display_, DefaultRootWindow(Display_), &root, &parent, &children, &count)) {
      return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (HasTitle(children[i], title)) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  std::optional<XWindowAttributes> Attributes(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Display_, window, &attributes)) return std::nullopt;
    return attributes;
  }

  void Focus(Window window) {
    // There is no window manager, so the probe hands out the keyboard focus itself, and puts
    // the pointer inside the window as a user's would be.
    XSetInputFocus(Display_, window, RevertToParent, CurrentTime);
    XWarpPointer(Display_, None, window, 0, 0, 0, 0, WindowWidth / 2, WindowHeight / 2);
    XSync(Display_, False);
  }

  void SendKey(KeySym key, bool press) {
    const KeyCode code = XKeysymToKeycode(Display_, key);
    if (code == 0) throw ProbeFailure("the keyboard map has no key for a keysym");
    XTestFakeKeyEvent(Display_, code, press ? True : False, CurrentTime);
    XFlush(Display_);
  }

  // What a window manager sends when the user closes the window.
  void SendDeleteWindow(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = WmProtocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(WmDeleteWindow_);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Display_, window, False, NoEventMask, &event);
    XFlush(Display_);
  }

 private:
  bool HasTitle(Window window, std::string_view title) {
    for (Atom property : {NetWmName_, WmName_}) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      const int status = XGetWindowProperty(Display_, window, property, 0, 64, False,
                                            AnyPropertyType, &type, &format, &items, &after, &data);
      bool same = false;
      if (status == Success && data != nullptr && format == 8) {
        same = std::string_view(reinterpret_cast<const char*>(data), items) == title;
      }
      if (data != nullptr) XFree(data);
      if (same) return true;
    }
    return false;
  }

  Display* Display_ = nullptr;
  Atom WmName_ = 0;
  Atom NetWmName_ = 0;
  Atom WmProtocols_ = 0;
  Atom WmDeleteWindow_ = 0;
};

// Reads one strip of the window, reusing one image so that sampling allocates nothing.
class StripReader {
 public:
  StripReader(XConnection& x, Window window, int left, int top, int width, int height)
      : X_(x), Window_(window), Left_(left), Top_(top), Width_(width), Height_(height) {
    if (auto attributes = x.Attributes(window)) Format_ = PixelFormat(*attributes->visual);
  }
  StripReader(const StripReader&) = delete;
  StripReader& operator=(const StripReader&) = delete;
  ~StripReader() {
    if (Image_ != nullptr) XDestroyImage(Image_);
  }

  // Reads the strip again; false when the window cannot be read (not mapped, gone).
  bool Read() {
    Display* display = X_.Get();
    if (Image_ == nullptr) {
      Image_ = XGetImage(display, Window_, Left_, Top_, static_cast<unsigned>(Width_),
                         static_cast<unsigned>(Height_), AllPlanes, ZPixmap);
      return Image_ != nullptr;
    }
    return XGetSubImage(display, Window_, Left_, Top_, static_cast<unsigned>(Width_),
                        static_cast<unsigned>(Height_), AllPlanes, ZPixmap, Image_, 0,
                        0) != nullptr;
  }

  // A pixel of the last strip read, as 0xRRGGBB, relative to the strip.
  uint32_t At(int x, int y) const { return Format_.Rgb(XGetPixel(Image_, x, y)); }

  int Width() const { return Width_; }

 private:
  XConnection& X_;
  Window Window_;
  int Left_;
  int Top_;
  int Width_;
  int Height_;
  PixelFormat Format_;
  XImage* Image_ = nullptr;
};

// The sprite's PosX as the screen shows it: the window row of the sprite's top run must hold
// exactly one run of the sprite colour, exactly as long as the sprite's, for a reading.
std::optional<int> ReadPosX(StripReader& row) {
  if (!row.Read()) return std::nullopt;
  std::optional<int> found;
  int runs = 0;
  for (int x = 0; x < row.Width();) {
    if (row.At(x, 0) != SpriteColor) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < row.Width() && row.At(x, 0) == SpriteColor) ++x;
    ++runs;
    if (x - start == SpriteRunLength) found = start - SpriteRunColumn;
  }
  return runs == 1 ? found : std::nullopt;
}

struct PositionSample {
  Clock::time_point Time;
  std::optional<int> PosX;
};

// The slope of PosX against time in pixels per second, by least squares.
double FitSlope(const std::vector<PositionSample>& samples) {
  const Clock::time_point origin = samples.front().Time;
  double sumT = 0;
  double sumX = 0;
  double sumTT = 0;
  double sumTX = 0;
  for (const PositionSample& s : samples) {
    const double t = Seconds(s.Time - origin).count();
    const double x = *s.PosX;
    sumT += t;
    sumX += x;
    sumTT += t * t;
    sumTX += t * x;
  }
  const double n = static_cast<double>(samples.size());
  const double denominator = n * sumTT - sumT * sumT;
  return denominator == 0 ? 0 : (n * sumTX - sumT * sumX) / denominator;
}

// Keys held through XTest; whatever is still held when the probe leaves is released, so that
// the server is not left with a key down.
class HeldKeys {
 public:
  explicit HeldKeys(XConnection& x) : X_(x) {}
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  ~HeldKeys() { ReleaseAll(); }

  void Press(std::initializer_list<KeySym> keys) {
    for (KeySym key : keys) {
      X_.SendKey(key, true);
      Down_.push_back(key);
    }
  }

  void ReleaseAll() {
    for (KeySym key : Down_) X_.SendKey(key, false);
    Down_.clear();
  }

 private:
  XConnection& X_;
  std::vector<KeySym> Down_;
};

struct TickFigures {
  double MeanTicksPerSecond = 0;
  double MinTicksPerSecond = 0;
  size_t Segments = 0;
  size_t Samples = 0;
  size_t OffGrid = 0;
};

struct SoakFigures {
  long FirstKiB = 0;
  long MinKiB = 0;
  long MaxKiB = 0;
  long BaselineKiB = 0;
  long LastKiB = 0;
  double BaselineSeconds = 0;
  double CpuPercent = 0;
};

class Probe {
 public:
  Probe(std::string program, std::optional<int> soakSeconds)
      : Program_(std::move(program)), SoakSeconds_(soakSeconds) {}

  // Runs every phase; returns the process's exit status.
  int Run() {
    bool complete = true;
    bool failed = false;
    try {
      Child_ = std::make_unique<ChildProcess>(Program_);
      MeasureFirstFrame();
      X_.Focus(Window_);
      Pause(FocusSettleTime);
      MeasureIdle();
      MeasureTicks();
      MeasureHeld();
      MeasureMemory();
      if (SoakSeconds_) failed = !MeasureSoak(*SoakSeconds_);
      failed = !Close() || failed;
    } catch (const ProbeFailure& error) {
      std::fprintf(stderr, "masked-sprite-probe: %s\n", error.what());
      complete = false;
    }
    PrintTable();
    return complete && !failed ? 0 : 1;
  }

 private:
  pid_t Pid() const { return Child_->Pid(); }

  // Fails the run if the program has ended on its own.
  void CheckAlive() {
    if (!Child_->Running()) {
      throw ProbeFailure("the program ended early with " + DescribeStatus(*Child_->WaitStatus()));
    }
  }

  // Sleeps, looking in on the program now and then so that a crash is seen when it happens.
  void Pause(Clock::duration length) {
    const Clock::time_point end = Clock::now() + length;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      CheckAlive();
      std::this_thread::sleep_for(std::min<Clock::duration>(AliveCheckInterval, end - now));
    }
    CheckAlive();
  }

  void Add(std::string name, std::string value, std::string unit, std::string goal,
           std::string verdict) {
    Table_.push_back(
        {std::move(name), std::move(value), std::move(unit), std::move(goal), std::move(verdict)});
  }

  static std::string Verdict(bool met) { return met ? "ok" : "MISSED"; }

  void MeasureFirstFrame() {
    const Clock::time_point spawned = Clock::now();
    const Clock::time_point deadline = spawned + FirstFrameDeadline;
    // When the window was first seen mapped: a window shown before its first frame is drawn
    // shows the user an empty picture for that long.
    std::optional<Clock::time_point> mapped;
    for (;;) {
      CheckAlive();
      if (Clock::now() > deadline) throw ProbeFailure("no first frame within the deadline");
      if (!Window_) {
        if (auto window = X_.FindTopLevel(WindowTitle)) Window_ = *window;
      }
      if (Window_ && FirstFrameShown(mapped)) break;
      std::this_thread::sleep_for(FramePollInterval);
    }
    const Clock::time_point shown = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(shown - spawned).count();
    Add("first_frame", Fixed(ms, 1), "ms", "-", "info");
    const double blank = std::chrono::duration<double, std::milli>(shown - *mapped).count();
    Add("mapped_to_frame", Fixed(blank, 1), "ms", "-", "info");
    if (auto attributes = X_.Attributes(Window_)) {
      const std::string size =
          std::to_string(attributes->width) + "x" + std::to_string(attributes->height);
      const bool right = attributes->width == WindowWidth && attributes->height == WindowHeight;
      Add("window_size", size, "px",
          std::to_string(WindowWidth) + "x" + std::to_string(WindowHeight), Verdict(right));
      // With no window manager the window's own position is where the program put it.
      Display* display = X_.Get();
      const int centreX = (DisplayWidth(display, DefaultScreen(display)) - WindowWidth) / 2;
      const int centreY = (DisplayHeight(display, DefaultScreen(display)) - WindowHeight) / 2;
      const bool centred =
          std::abs(attributes->x - centreX) <= 1 && std::abs(attributes->y - centreY) <= 1;
      Add("window_position", std::to_string(attributes->x) + "," + std::to_string(attributes->y),
          "px", std::to_string(centreX) + "," + std::to_string(centreY), Verdict(centred));
    }
    Row_ = std::make_unique<StripReader>(X_, Window_, FloorLeft, SpriteRunWindowRow, FloorWidth, 1);
  }

  bool FirstFrameShown(std::optional<Clock::time_point>& mapped) {
    const auto attributes = X_.Attributes(Window_);
    if (!attributes || attributes->map_state != IsViewable) return false;
    if (!mapped) mapped = Clock::now();
    StripReader pixel(X_, Window_, FirstFramePixelX, SpriteRunWindowRow, 1, 1);
    return pixel.Read() && pixel.At(0, 0) == SpriteColor;
  }

  // The share of one core the program used while `phase` ran.
  double CpuPercentDuring(const std::function<void()>& phase) {
    const double cpuBefore = CpuSeconds(Pid());
    const Clock::time_point before = Clock::now();
    phase();
    const double cpuAfter = CpuSeconds(Pid());
    const double wall = Seconds(Clock::now() - before).count();
    return 100.0 * (cpuAfter - cpuBefore) / wall;
  }

  void MeasureIdle() {
    const long switchesBefore = ContextSwitches(Pid());
    const Clock::time_point before = Clock::now();
    const double percent = CpuPercentDuring([this] { Pause(IdleWindow); });
    const double wakeups = static_cast<double>(ContextSwitches(Pid()) - switchesBefore) /
                           Seconds(Clock::now() - before).count();
    Add("idle_cpu", Fixed(percent, 2), "%core", "<" + Fixed(IdleCpuGoalPercent, 0),
        Verdict(percent < IdleCpuGoalPercent));
    Add("idle_wakeups", Fixed(wakeups, 1), "per_s", "-", "info");
  }

  // Holds one arrow key for `hold`, sampling the sprite as fast as the server answers, then
  // samples a little longer while the last ticks land.
  std::vector<PositionSample> HoldAndSample(KeySym key, Clock::duration hold,
                                            Clock::time_point& released) {
    std::vector<PositionSample> samples;
    HeldKeys keys(X_);
    const Clock::time_point pressed = Clock::now();
    keys.Press({key});
    for (Clock::time_point now = pressed; now < pressed + hold; now = Clock::now()) {
      const auto posX = ReadPosX(*Row_);
      samples.push_back({Midpoint(now, Clock::now()), posX});
    }
    keys.ReleaseAll();
    released = Clock::now();
    for (Clock::time_point now = released; now < released + SegmentSettleTime; now = Clock::now()) {
      const auto posX = ReadPosX(*Row_);
      samples.push_back({Midpoint(now, Clock::now()), posX});
    }
    CheckAlive();
    return samples;
  }

  static Clock::time_point Midpoint(Clock::time_point a, Clock::time_point b) {
    return a + (b - a) / 2;
  }

  void MeasureTicks() {
    TickFigures figures;
    std::vector<double> rates;
    // Where the sprite is believed to be; it starts where the first frame put it.
    std::optional<int> known = StartX;
    int estimate = StartX;
    bool right = true;
    const double cpuBefore = CpuSeconds(Pid());
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + TickPhaseLength;
    while (Clock::now() < end) {
      const int distance = right ? SegmentRightTarget - estimate : estimate - SegmentLeftTarget;
      const auto hold = std::clamp<Clock::duration>(
          std::chrono::duration_cast<Clock::duration>(TickInterval * distance / StepPixels),
          ShortestSegmentHold, LongestSegmentHold);
      Clock::time_point released;
      const std::vector<PositionSample> samples =
          HoldAndSample(right ? XK_Right : XK_Left, hold, released);

      // The fit starts at the first sample that shows movement and ends at the release; the
      // time the key takes to arrive and the first interval would otherwise flatten it.
      std::vector<PositionSample> moving;
      size_t distinct = 0;
      std::optional<int> previous;
      for (const PositionSample& s : samples) {
        if (!s.PosX) continue;
        ++figures.Samples;
        if ((*s.PosX - StartX) % StepPixels != 0) ++figures.OffGrid;
        if (s.Time > released) continue;
        if (moving.empty() && known && *s.PosX == *known) continue;
        moving.push_back(s);
        if (!previous || *previous != *s.PosX) ++distinct;
        previous = s.PosX;
      }
      if (distinct >= FewestFitPositions) {
        rates.push_back(std::abs(FitSlope(moving)) / StepPixels);
      }

      // Where it came to rest; past an edge it is taken to be just beyond it.
      known = samples.back().PosX;
      estimate = known.value_or(right ? RunVisibleTo + StepPixels : RunVisibleFrom - StepPixels);
      right = !right;
    }
    // The program's share of a core while it redraws the sprite in view, once per tick.
    const double cpuPercent =
        100.0 * (CpuSeconds(Pid()) - cpuBefore) / Seconds(Clock::now() - begin).count();
    if (rates.empty()) throw ProbeFailure("the sprite did not move while an arrow key was held");
    figures.Segments = rates.size();
    figures.MinTicksPerSecond = *std::min_element(rates.begin(), rates.end());
    double sum = 0;
    for (double rate : rates) sum += rate;
    figures.MeanTicksPerSecond = sum / static_cast<double>(rates.size());

    // The goal is the timer's own rate; a little less still passes.
    const std::string goal =
        Fixed(TicksPerSecondGoal, 0) + "(>=" + Fixed(TicksPerSecondFloor, 0) + ")";
    Add("ticks_mean", Fixed(figures.MeanTicksPerSecond, 2), "ticks/s", goal,
        Verdict(figures.MeanTicksPerSecond >= TicksPerSecondFloor));
    Add("ticks_min", Fixed(figures.MinTicksPerSecond, 2), "ticks/s", goal,
        Verdict(figures.MinTicksPerSecond >= TicksPerSecondFloor));
    Add("tick_segments", std::to_string(figures.Segments), "segments", "-", "info");
    Add("off_grid_positions", std::to_string(figures.OffGrid),
        "of_" + std::to_string(figures.Samples), "0", Verdict(figures.OffGrid == 0));
    Add("moving_cpu", Fixed(cpuPercent, 2), "%core", "-", "info");
  }

  void MeasureHeld() {
    const auto before = LocateSprite();
    HeldKeys keys(X_);
    keys.Press({XK_Right, XK_Down});
    const double percent = CpuPercentDuring([this] { Pause(HeldWindow); });
    keys.ReleaseAll();
    Add("held_cpu", Fixed(percent, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(percent < HeldCpuGoalPercent));
    // Brings the sprite back the same way. Both holds last as long, so the sprite comes back
    // to where it was unless one direction lost ticks while its key was held for long.
    keys.Press({XK_Left, XK_Up});
    Pause(HeldWindow);
    keys.ReleaseAll();
    Pause(SegmentSettleTime);
    const auto after = LocateSprite();
    if (before && after) {
      const int dx = (after->first - before->first) / StepPixels;
      const int dy = (after->second - before->second) / StepPixels;
      Add("held_return", std::to_string(dx) + "," + std::to_string(dy), "ticks", "-", "info");
    } else {
      Add("held_return", "out_of_view", "ticks", "-", "info");
    }

    // Two opposite keys hold the sprite near its place, in view, redrawn at every tick of each.
    keys.Press({XK_Left, XK_Right});
    const double opposed = CpuPercentDuring([this] { Pause(HeldWindow); });
    keys.ReleaseAll();
    Add("opposed_cpu", Fixed(opposed, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(opposed < HeldCpuGoalPercent));
  }

  // The sprite's position (PosX, PosY) from the whole floor: its top row of the sprite colour
  // must be a run exactly as long as the sprite's top run, or it is not fully in view.
  std::optional<std::pair<int, int>> LocateSprite() {
    StripReader floor(X_, Window_, FloorLeft, FloorTop, FloorWidth, FloorHeight);
    if (!floor.Read()) return std::nullopt;
    for (int y = 0; y < FloorHeight; ++y) {
      for (int x = 0; x < FloorWidth; ++x) {
        if (floor.At(x, y) != SpriteColor) continue;
        int end = x;
        while (end < FloorWidth && floor.At(end, y) == SpriteColor) ++end;
        if (end - x != SpriteRunLength) return std::nullopt;
        return std::pair{x - SpriteRunColumn, y - SpriteRunRow};
      }
    }
    return std::nullopt;
  }

  void MeasureMemory() {
    CheckAlive();
    Add("peak_rss", MiB(StatusKiB(Pid(), "VmHWM")), "MiB", "-", "info");
    Add("rss", MiB(StatusKiB(Pid(), "VmRSS")), "MiB", "-", "info");
  }

  // Holds keys for `seconds`, out and back again, watching the resident memory; false when it
  // grew too much after the first half minute.
  bool MeasureSoak(int seconds) {
    SoakFigures figures;
    std::vector<std::pair<double, long>> rss;
    HeldKeys keys(X_);
    bool outwards = true;
    keys.Press({XK_Right, XK_Down});
    const double cpuBefore = CpuSeconds(Pid());
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    Clock::time_point nextSwitch = start + SoakSwitchInterval;
    Clock::time_point nextSample = start;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      CheckAlive();
      if (now >= nextSample) {
        rss.emplace_back(Seconds(now - start).count(), StatusKiB(Pid(), "VmRSS"));
        nextSample += SoakSampleInterval;
      }
      if (now >= nextSwitch) {
        keys.ReleaseAll();
        outwards = !outwards;
        if (outwards) {
          keys.Press({XK_Right, XK_Down});
        } else {
          keys.Press({XK_Left, XK_Up});
        }
        nextSwitch += SoakSwitchInterval;
      }
      const Clock::time_point wake = std::min({nextSample, nextSwitch, end});
      std::this_thread::sleep_for(
          std::min<Clock::duration>(wake - Clock::now(), AliveCheckInterval));
    }
    keys.ReleaseAll();
    CheckAlive();
    const double wall = Seconds(Clock::now() - start).count();
    figures.CpuPercent = 100.0 * (CpuSeconds(Pid()) - cpuBefore) / wall;
    rss.emplace_back(wall, StatusKiB(Pid(), "VmRSS"));

    figures.FirstKiB = rss.front().second;
    figures.LastKiB = rss.back().second;
    figures.MinKiB = figures.MaxKiB = figures.FirstKiB;
    for (const auto& [when, kib] : rss) {
      figures.MinKiB = std::min(figures.MinKiB, kib);
      figures.MaxKiB = std::max(figures.MaxKiB, kib);
    }
    // A soak shorter than the warm-up compares against its first reading.
    const auto baseline = std::find_if(rss.begin(), rss.end(), [](const auto& sample) {
      return sample.first >= Seconds(SoakBaselineAfter).count();
    });
    const auto& reference =
        baseline == rss.end() || std::next(baseline) == rss.end() ? rss.front() : *baseline;
    figures.BaselineSeconds = reference.first;
    figures.BaselineKiB = reference.second;
    const long growth = figures.LastKiB - figures.BaselineKiB;
    const bool steady = growth <= SoakGrowthLimitKiB;

    Add("soak_seconds", std::to_string(seconds), "s", "-", "info");
    Add("soak_cpu", Fixed(figures.CpuPercent, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(figures.CpuPercent < HeldCpuGoalPercent));
    Add("soak_rss_first", MiB(figures.FirstKiB), "MiB", "-", "info");
    Add("soak_rss_min", MiB(figures.MinKiB), "MiB", "-", "info");
    Add("soak_rss_max", MiB(figures.MaxKiB), "MiB", "-", "info");
    Add("soak_rss_last", MiB(figures.LastKiB), "MiB", "-", "info");
    Add("soak_rss_growth", std::to_string(growth), "KiB",
        "<=" + std::to_string(SoakGrowthLimitKiB) + "_after_" +
            std::to_string(static_cast<int>(figures.BaselineSeconds)) + "s",
        steady ? "ok" : "FAILED");
    return steady;
  }

  // Closes the window as a window manager would; the program must end with status 0.
  bool Close() {
    CheckAlive();
    const Clock::time_point sent = Clock::now();
    X_.SendDeleteWindow(Window_);
    const std::optional<int> status = Child_->WaitExit(sent + CloseDeadline);
    if (!status) {
      Child_->Kill();
      Add("close", "hung", "-", "exit_0", "FAILED");
      return false;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    const bool clean = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    Add("close", clean ? Fixed(ms, 1) : DescribeStatus(*status), clean ? "ms" : "-", "exit_0",
        clean ? "ok" : "FAILED");
    return clean;
  }

  void PrintTable() const {
    std::printf("%-20s %12s %-10s %-16s %s\n", "name", "value", "unit", "goal", "verdict");
    for (const Measurement& m : Table_) {
      std::printf("%-20s %12s %-10s %-16s %s\n", m.Name.c_str(), m.Value.c_str(), m.Unit.c_str(),
                  m.Goal.c_str(), m.Verdict.c_str());
    }
    std::fflush(stdout);
  }

  std::string Program_;
  std::optional<int> SoakSeconds_;
  XConnection X_;
  std::unique_ptr<ChildProcess> Child_;
  Window Window_ = 0;
  std::unique_ptr<StripReader> Row_;
  std::vector<Measurement> Table_;
};

std::optional<int> ParsePositive(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::optional<int> soak;
  bool usable = args.size() == 1;
  if (args.size() == 3 && args[1] == "--soak") {
    soak = ParsePositive(args[2]);
    usable = soak.has_value();
  }
  if (!usable) {
    std::fprintf(stderr, "usage: masked-sprite-probe PROGRAM [--soak SECONDS]\n");
    return 2;
  }
  try {
    Probe probe{std::string(args[0]), soak};
    return probe.Run();
  } catch (const ProbeFailure& error) {
    std::fprintf(stderr, "masked-sprite-probe: %s\n", error.what());
    return 1;
  }
}
