// Measures the program against the bare SDL window on one private Xvfb, in interleaved pairs:
// how long each takes from its start to its first frame on screen, detected the same way for
// both, and its peak resident memory; prints both figures and their ratios.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/BareWindowLook.h"
#include "bench/ProcessStats.h"
#include "harness/PixelReader.h"
#include "harness/Process.h"
#include "harness/SpriteFinder.h"
#include "harness/XServer.h"
#include "scene/Form1.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds FramePollInterval{1};
constexpr std::chrono::seconds FirstFrameDeadline{10};
// What either program does after its first frame (the program's icon, say) is done by then,
// and counts in its peak.
constexpr milliseconds SettleTime{300};
constexpr std::chrono::seconds CloseDeadline{5};
constexpr int DefaultPairs = 40;

// The goals, as ratios of the program's figure to the bare window's, in the median of the pairs.
constexpr double FirstFrameGoal = 1.1;
constexpr double PeakRssGoal = 1.3;

// A window to start and the pixel whose colour says that its first frame is on screen.
struct Subject {
  std::string Path;
  std::string Title;
  platform::Rect Pixel;
  platform::Color Color = 0;
};

struct Sample {
  double FirstFrameMs = 0;
  long PeakRssKiB = 0;
};

Subject ProgramSubject(std::string path) {
  const scene::Form1 form;
  const harness::SpriteFinder sprite(form.PictureMain.Picture());
  const platform::Rect floor = form.PictureFloor.ClientRect();
  // The first pixel of the sprite's top run where the first frame puts it on the floor.
  return {std::move(path), form.Caption(),
          platform::Rect{floor.X + scene::StartX + sprite.RunStart(),
                         floor.Y + scene::StartY + sprite.TopRow(), 1, 1},
          sprite.Color()};
}

Subject BareSubject(std::string path, const platform::Rect& pixel) {
  return {std::move(path), bench::BareWindowTitle, pixel, bench::BareWindowColor};
}

// Where each window's stderr goes: the program's to ours; the bare window's nowhere, since
// Xlib's default handler reports an event SDL sends to its window as it closes (QUIRKS.md 5).
enum class Messages { Shown, Dropped };

Sample Measure(harness::XServer& server, const Subject& subject, Messages messages) {
  harness::XConnection& x = server.X();
  const Clock::time_point spawned = Clock::now();
  harness::ChildProcess child(harness::SpawnOptions{
      .Argv = {subject.Path},
      .Environment = harness::CleanEnvironment({"DISPLAY=" + server.DisplayName()}),
      .StderrFd = messages == Messages::Shown ? 2 : -1});
  const Clock::time_point deadline = spawned + FirstFrameDeadline;
  std::optional<harness::WindowId> window;
  std::unique_ptr<harness::PixelReader> reader;
  for (;;) {
    if (const std::optional<int> status = child.WaitFor(milliseconds{0})) {
      throw std::runtime_error(subject.Path + " ended early with " +
                               harness::DescribeStatus(status));
    }
    if (Clock::now() > deadline) throw std::runtime_error(subject.Path + ": no first frame");
    if (!window) {
      window = x.FindWindow(subject.Title, milliseconds{0});
      if (window) reader = std::make_unique<harness::PixelReader>(x, *window, subject.Pixel);
    }
    if (reader && reader->Read() && reader->Pixels().At(0, 0) == subject.Color) break;
    std::this_thread::sleep_for(FramePollInterval);
  }
  Sample sample;
  sample.FirstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
  std::this_thread::sleep_for(SettleTime);
  sample.PeakRssKiB = bench::StatusKiB(child.Pid(), "VmHWM");
  x.RequestClose(*window);
  if (!child.WaitFor(CloseDeadline)) throw std::runtime_error(subject.Path + " did not close");
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Spread {
  double Median = 0;
  double Lowest = 0;
  double Highest = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  return {Median(values), *lowest, *highest};
}

void PrintRow(const char* name, const Spread& spread, const char* unit, int decimals) {
  std::printf("%-28s %10.*f %10.*f %10.*f  %s\n", name, decimals, spread.Median, decimals,
              spread.Lowest, decimals, spread.Highest, unit);
}

std::optional<int> ParsePositive(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

int Compare(const Subject& program, const Subject& bare, int pairs) {
  harness::XServer server;
  std::vector<double> programMs, bareMs, frameRatios, programMiB, bareMiB, rssRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    // Each pair starts with the other one, so that neither always comes first after a pause.
    Sample p, b;
    if (pair % 2 == 0) {
      p = Measure(server, program, Messages::Shown);
      b = Measure(server, bare, Messages::Dropped);
    } else {
      b = Measure(server, bare, Messages::Dropped);
      p = Measure(server, program, Messages::Shown);
    }
    programMs.push_back(p.FirstFrameMs);
    bareMs.push_back(b.FirstFrameMs);
    frameRatios.push_back(p.FirstFrameMs / b.FirstFrameMs);
    programMiB.push_back(static_cast<double>(p.PeakRssKiB) / 1024.0);
    bareMiB.push_back(static_cast<double>(b.PeakRssKiB) / 1024.0);
    rssRatios.push_back(static_cast<double>(p.PeakRssKiB) / static_cast<double>(b.PeakRssKiB));
  }
  const Spread frameRatio = SpreadOf(frameRatios);
  const Spread rssRatio = SpreadOf(rssRatios);
  std::printf("%d interleaved pairs on one Xvfb\n", pairs);
  std::printf("%-28s %10s %10s %10s\n", "name", "median", "lowest", "highest");
  PrintRow("first_frame_program", SpreadOf(programMs), "ms", 1);
  PrintRow("first_frame_bare", SpreadOf(bareMs), "ms", 1);
  PrintRow("first_frame_ratio", frameRatio, "x", 2);
  PrintRow("peak_rss_program", SpreadOf(programMiB), "MiB", 2);
  PrintRow("peak_rss_bare", SpreadOf(bareMiB), "MiB", 2);
  PrintRow("peak_rss_ratio", rssRatio, "x", 2);
  const bool frameMet = frameRatio.Median <= FirstFrameGoal;
  const bool rssMet = rssRatio.Median <= PeakRssGoal;
  std::printf("first frame: %.2f x the bare window (goal at most %.1f x): %s\n", frameRatio.Median,
              FirstFrameGoal, frameMet ? "ok" : "MISSED");
  std::printf("peak RSS: %.2f x the bare window (goal at most %.1f x): %s\n", rssRatio.Median,
              PeakRssGoal, rssMet ? "ok" : "MISSED");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::optional<int> pairs = DefaultPairs;
  if (args.size() == 4 && args[2] == "--pairs") pairs = ParsePositive(args[3]);
  if ((args.size() != 2 && args.size() != 4) || !pairs) {
    std::fprintf(stderr, "usage: masked-sprite-startup PROGRAM BARE_WINDOW [--pairs N]\n");
    return 2;
  }
  try {
    const Subject program = ProgramSubject(std::string(args[0]));
    return Compare(program, BareSubject(std::string(args[1]), program.Pixel), *pairs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "masked-sprite-startup: %s\n", error.what());
    return 1;
  }
}
