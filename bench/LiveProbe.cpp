// Measures the real program on a private Xvfb: its first frame, its CPU time and wake-ups idle
// and with keys held, its tick rate, its memory, and how long it takes to close.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/ProcessStats.h"
#include "harness/PixelReader.h"
#include "harness/Process.h"
#include "harness/SpriteFinder.h"
#include "harness/XServer.h"
#include "scene/Form1.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using std::chrono::milliseconds;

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
constexpr std::chrono::seconds SoakSwitchInterval{3};
constexpr std::chrono::seconds SoakSampleInterval{1};
constexpr std::chrono::seconds SoakBaselineAfter{30};
constexpr milliseconds AliveCheckInterval{100};

// How far inside the floor's edges the tick segments turn the sprite round, so that its top
// run stays in view.
constexpr int SegmentTurnMargin = 4;
// A fit needs this many distinct positions to say anything about the rate.
constexpr size_t FewestFitPositions = 8;

// The goals.
constexpr double IdleCpuGoalPercent = 1.0;
constexpr double HeldCpuGoalPercent = 5.0;
constexpr double TicksPerSecondGoal = 1000.0 / static_cast<double>(scene::TickInterval.count());
constexpr double TicksPerSecondFloor = 98.0;
constexpr long SoakGrowthLimitKiB = 1024;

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

// What the probe looks for on screen, as the scene lays it out: the window's title, the
// floor's client area, and the sprite's top run.
struct SceneLayout {
  std::string Title;
  platform::Rect Floor;
  harness::SpriteFinder Sprite;
  // The window row of the sprite's top run while only PosX changes.
  int32_t RunRow() const { return Floor.Y + scene::StartY + Sprite.TopRow(); }
  // The PosX range in which the top run is whole on the floor.
  int32_t LeftmostInView() const { return 1 - Sprite.RunStart(); }
  int32_t RightmostInView() const {
    return Floor.Width - 1 - Sprite.RunStart() - Sprite.RunLength();
  }
};

SceneLayout LayoutOfScene() {
  const scene::Form1 form;
  return {form.Caption(), form.PictureFloor.ClientRect(),
          harness::SpriteFinder(form.PictureMain.Picture())};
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
  explicit HeldKeys(harness::XConnection& x) : X_(x) {}
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  ~HeldKeys() { ReleaseAll(); }

  void Press(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
      X_.KeyDown(key);
      Down_.emplace_back(key);
    }
  }

  void ReleaseAll() {
    for (const std::string& key : Down_) X_.KeyUp(key);
    Down_.clear();
  }

 private:
  harness::XConnection& X_;
  std::vector<std::string> Down_;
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
      Child_ = std::make_unique<harness::ChildProcess>(harness::SpawnOptions{
          .Argv = {Program_},
          .Environment = harness::CleanEnvironment({"DISPLAY=" + Server_.DisplayName()}),
          .StderrFd = StderrFd});
      MeasureFirstFrame();
      Focus();
      Pause(FocusSettleTime);
      MeasureIdle();
      MeasureTicks();
      MeasureHeld();
      MeasureMemory();
      if (SoakSeconds_) failed = !MeasureSoak(*SoakSeconds_);
      MeasureClose();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "masked-sprite-probe: %s\n", error.what());
      complete = false;
    }
    PrintTable();
    return complete && !failed ? 0 : 1;
  }

 private:
  // The program's messages go where the probe's own go.
  static constexpr int StderrFd = 2;

  pid_t Pid() const { return Child_->Pid(); }

  // Fails the run if the program has ended on its own.
  void CheckAlive() {
    if (const std::optional<int> status = Child_->WaitFor(milliseconds{0})) {
      throw ProbeFailure("the program ended early with " + harness::DescribeStatus(status));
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
    // The pixel of the sprite's top run that the first frame puts on the floor.
    const platform::Rect pixel{Layout_.Floor.X + scene::StartX + Layout_.Sprite.RunStart(),
                               Layout_.RunRow(), 1, 1};
    std::unique_ptr<harness::PixelReader> reader;
    for (;;) {
      CheckAlive();
      if (Clock::now() > deadline) throw ProbeFailure("no first frame within the deadline");
      if (!Window_) {
        if (auto window = X_.FindWindow(Layout_.Title, milliseconds{0})) {
          Window_ = *window;
          mapped = Clock::now();
          reader = std::make_unique<harness::PixelReader>(X_, Window_, pixel);
        }
      }
      if (reader && reader->Read() && reader->Pixels().At(0, 0) == Layout_.Sprite.Color()) break;
      std::this_thread::sleep_for(FramePollInterval);
    }
    const Clock::time_point shown = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(shown - spawned).count();
    Add("first_frame", Fixed(ms, 1), "ms", "-", "info");
    const double blank = std::chrono::duration<double, std::milli>(shown - *mapped).count();
    Add("mapped_to_frame", Fixed(blank, 1), "ms", "-", "info");
    Row_ = std::make_unique<harness::PixelReader>(
        X_, Window_, platform::Rect{Layout_.Floor.X, Layout_.RunRow(), Layout_.Floor.Width, 1});
  }

  // There is no window manager, so the probe hands out the keyboard focus itself, and puts
  // the pointer inside the window as a user's would be.
  void Focus() {
    if (!X_.FocusWindow(Window_)) throw ProbeFailure("the window did not take the focus");
    if (const std::optional<platform::Rect> window = X_.ClientGeometry(Window_)) {
      X_.MovePointer({window->X + window->Width / 2, window->Y + window->Height / 2});
    }
  }

  // The share of one core the program used while `phase` ran.
  double CpuPercentDuring(const std::function<void()>& phase) {
    const double cpuBefore = bench::CpuSeconds(Pid());
    const Clock::time_point before = Clock::now();
    phase();
    const double cpuAfter = bench::CpuSeconds(Pid());
    const double wall = Seconds(Clock::now() - before).count();
    return 100.0 * (cpuAfter - cpuBefore) / wall;
  }

  void MeasureIdle() {
    const long switchesBefore = bench::ContextSwitches(Pid());
    const Clock::time_point before = Clock::now();
    const double percent = CpuPercentDuring([this] { Pause(IdleWindow); });
    const double wakeups = static_cast<double>(bench::ContextSwitches(Pid()) - switchesBefore) /
                           Seconds(Clock::now() - before).count();
    Add("idle_cpu", Fixed(percent, 2), "%core", "<" + Fixed(IdleCpuGoalPercent, 0),
        Verdict(percent < IdleCpuGoalPercent));
    Add("idle_wakeups", Fixed(wakeups, 1), "per_s", "-", "info");
  }

  // The sprite's PosX as the window row of its top run shows it.
  std::optional<int> ReadPosX() {
    if (!Row_->Read()) return std::nullopt;
    const std::optional<platform::Point> at = Layout_.Sprite.Locate(Row_->Pixels());
    return at ? std::optional<int>(at->X) : std::nullopt;
  }

  // Holds one arrow key for `hold`, sampling the sprite as fast as the server answers, then
  // samples a little longer while the last ticks land.
  std::vector<PositionSample> HoldAndSample(std::string_view key, Clock::duration hold,
                                            Clock::time_point& released) {
    std::vector<PositionSample> samples;
    HeldKeys keys(X_);
    const Clock::time_point pressed = Clock::now();
    keys.Press({key});
    for (Clock::time_point now = pressed; now < pressed + hold; now = Clock::now()) {
      const auto posX = ReadPosX();
      samples.push_back({Midpoint(now, Clock::now()), posX});
    }
    keys.ReleaseAll();
    released = Clock::now();
    for (Clock::time_point now = released; now < released + SegmentSettleTime; now = Clock::now()) {
      const auto posX = ReadPosX();
      samples.push_back({Midpoint(now, Clock::now()), posX});
    }
    CheckAlive();
    return samples;
  }

  static Clock::time_point Midpoint(Clock::time_point a, Clock::time_point b) {
    return a + (b - a) / 2;
  }

  // Holds Right and Left in turn, keeping the sprite in view, and fits the rate of its steps
  // in each hold: the timer's precise rate, and the CPU while the sprite moves in view.
  void MeasureTicks() {
    constexpr int Step = scene::StepPixels;
    const int leftTarget = Layout_.LeftmostInView() + SegmentTurnMargin;
    const int rightTarget = Layout_.RightmostInView() - SegmentTurnMargin;
    std::vector<double> rates;
    // Where the sprite is believed to be; it starts where the first frame put it.
    std::optional<int> known = scene::StartX;
    int estimate = scene::StartX;
    bool right = true;
    const double cpuBefore = bench::CpuSeconds(Pid());
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + TickPhaseLength;
    while (Clock::now() < end) {
      const int distance = right ? rightTarget - estimate : estimate - leftTarget;
      const auto hold = std::clamp<Clock::duration>(
          std::chrono::duration_cast<Clock::duration>(scene::TickInterval * distance / Step),
          ShortestSegmentHold, LongestSegmentHold);
      Clock::time_point released;
      const std::vector<PositionSample> samples =
          HoldAndSample(right ? "Right" : "Left", hold, released);

      // The fit starts at the first sample that shows movement and ends at the release; the
      // time the key takes to arrive and the first interval would otherwise flatten it.
      std::vector<PositionSample> moving;
      size_t distinct = 0;
      std::optional<int> previous;
      for (const PositionSample& s : samples) {
        if (!s.PosX || s.Time > released) continue;
        if (moving.empty() && known && *s.PosX == *known) continue;
        moving.push_back(s);
        if (!previous || *previous != *s.PosX) ++distinct;
        previous = s.PosX;
      }
      if (distinct >= FewestFitPositions) rates.push_back(std::abs(FitSlope(moving)) / Step);

      // Where it came to rest; past an edge it is taken to be just beyond it.
      known = samples.back().PosX;
      estimate = known.value_or(right ? Layout_.RightmostInView() + Step
                                      : Layout_.LeftmostInView() - Step);
      right = !right;
    }
    // The program's share of a core while it redraws the sprite in view, once per tick.
    const double cpuPercent =
        100.0 * (bench::CpuSeconds(Pid()) - cpuBefore) / Seconds(Clock::now() - begin).count();
    if (rates.empty()) throw ProbeFailure("the sprite did not move while an arrow key was held");
    const double lowest = *std::min_element(rates.begin(), rates.end());
    double sum = 0;
    for (double rate : rates) sum += rate;
    const double mean = sum / static_cast<double>(rates.size());

    // The goal is the timer's own rate; a little less still passes.
    const std::string goal =
        Fixed(TicksPerSecondGoal, 0) + "(>=" + Fixed(TicksPerSecondFloor, 0) + ")";
    Add("ticks_mean", Fixed(mean, 2), "ticks/s", goal, Verdict(mean >= TicksPerSecondFloor));
    Add("ticks_min", Fixed(lowest, 2), "ticks/s", goal, Verdict(lowest >= TicksPerSecondFloor));
    Add("tick_segments", std::to_string(rates.size()), "segments", "-", "info");
    Add("moving_cpu", Fixed(cpuPercent, 2), "%core", "-", "info");
  }

  void MeasureHeld() {
    const auto before = LocateSprite();
    HeldKeys keys(X_);
    keys.Press({"Right", "Down"});
    const double percent = CpuPercentDuring([this] { Pause(HeldWindow); });
    keys.ReleaseAll();
    Add("held_cpu", Fixed(percent, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(percent < HeldCpuGoalPercent));
    // Brings the sprite back the same way. Both holds last as long, so the sprite comes back
    // to where it was unless one direction lost ticks while its key was held for long.
    keys.Press({"Left", "Up"});
    Pause(HeldWindow);
    keys.ReleaseAll();
    Pause(SegmentSettleTime);
    const auto after = LocateSprite();
    if (before && after) {
      const int dx = (after->X - before->X) / scene::StepPixels;
      const int dy = (after->Y - before->Y) / scene::StepPixels;
      Add("held_return", std::to_string(dx) + "," + std::to_string(dy), "ticks", "-", "info");
    } else {
      Add("held_return", "out_of_view", "ticks", "-", "info");
    }

    // Two opposite keys hold the sprite near its place, in view, redrawn at every tick of each.
    keys.Press({"Left", "Right"});
    const double opposed = CpuPercentDuring([this] { Pause(HeldWindow); });
    keys.ReleaseAll();
    Add("opposed_cpu", Fixed(opposed, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(opposed < HeldCpuGoalPercent));
  }

  // The sprite's position (PosX, PosY) from the whole floor, when its top run is in view.
  std::optional<platform::Point> LocateSprite() {
    harness::PixelReader floor(X_, Window_, Layout_.Floor);
    if (!floor.Read()) return std::nullopt;
    return Layout_.Sprite.Locate(floor.Pixels());
  }

  void MeasureMemory() {
    CheckAlive();
    Add("peak_rss", MiB(bench::StatusKiB(Pid(), "VmHWM")), "MiB", "-", "info");
    Add("rss", MiB(bench::StatusKiB(Pid(), "VmRSS")), "MiB", "-", "info");
  }

  // Holds keys for `seconds`, out and back again, watching the resident memory; false when it
  // grew too much after the first half minute.
  bool MeasureSoak(int seconds) {
    std::vector<std::pair<double, long>> rss;
    HeldKeys keys(X_);
    bool outwards = true;
    keys.Press({"Right", "Down"});
    const double cpuBefore = bench::CpuSeconds(Pid());
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    Clock::time_point nextSwitch = start + SoakSwitchInterval;
    Clock::time_point nextSample = start;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      CheckAlive();
      if (now >= nextSample) {
        rss.emplace_back(Seconds(now - start).count(), bench::StatusKiB(Pid(), "VmRSS"));
        nextSample += SoakSampleInterval;
      }
      if (now >= nextSwitch) {
        keys.ReleaseAll();
        outwards = !outwards;
        if (outwards) {
          keys.Press({"Right", "Down"});
        } else {
          keys.Press({"Left", "Up"});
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
    const double cpuPercent = 100.0 * (bench::CpuSeconds(Pid()) - cpuBefore) / wall;
    rss.emplace_back(wall, bench::StatusKiB(Pid(), "VmRSS"));

    const auto [least, most] = std::minmax_element(
        rss.begin(), rss.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A soak shorter than the warm-up compares against its first reading.
    const auto baseline = std::find_if(rss.begin(), rss.end(), [](const auto& sample) {
      return sample.first >= Seconds(SoakBaselineAfter).count();
    });
    const auto& reference =
        baseline == rss.end() || std::next(baseline) == rss.end() ? rss.front() : *baseline;
    const long growth = rss.back().second - reference.second;
    const bool steady = growth <= SoakGrowthLimitKiB;

    Add("soak_seconds", std::to_string(seconds), "s", "-", "info");
    Add("soak_cpu", Fixed(cpuPercent, 2), "%core", "<" + Fixed(HeldCpuGoalPercent, 0),
        Verdict(cpuPercent < HeldCpuGoalPercent));
    Add("soak_rss_first", MiB(rss.front().second), "MiB", "-", "info");
    Add("soak_rss_min", MiB(least->second), "MiB", "-", "info");
    Add("soak_rss_max", MiB(most->second), "MiB", "-", "info");
    Add("soak_rss_last", MiB(rss.back().second), "MiB", "-", "info");
    Add("soak_rss_growth", std::to_string(growth), "KiB",
        "<=" + std::to_string(SoakGrowthLimitKiB) + "_after_" +
            std::to_string(static_cast<int>(reference.first)) + "s",
        steady ? "ok" : "FAILED");
    return steady;
  }

  // How long the program takes to end once the window is closed as a window manager would;
  // that it ends cleanly is the end-to-end tests' to check.
  void MeasureClose() {
    CheckAlive();
    const Clock::time_point sent = Clock::now();
    X_.RequestClose(Window_);
    if (!Child_->WaitFor(CloseDeadline)) {
      throw ProbeFailure("the program was still running " + std::to_string(CloseDeadline.count()) +
                         " s after the close request");
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    Add("close", Fixed(ms, 1), "ms", "-", "info");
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
  const SceneLayout Layout_ = LayoutOfScene();
  harness::XServer Server_;
  harness::XConnection& X_ = Server_.X();
  // Declared after the server, so that the program goes before its display does.
  std::unique_ptr<harness::ChildProcess> Child_;
  harness::WindowId Window_ = 0;
  std::unique_ptr<harness::PixelReader> Row_;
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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "masked-sprite-probe: %s\n", error.what());
    return 1;
  }
}
