// The program built here on a Wayland compositor nested in a private Xvfb (weston, sway, cage or
// kwin), and what the suites there measure of it.
#include "e2e/NestedDisplayFixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace e2e {

harness::Launch ProgramOn(std::optional<std::string> display, std::vector<std::string> environment,
                          std::vector<std::string> launcher, std::string path) {
  return {.Path = std::move(path),
          .Launcher = std::move(launcher),
          .Display = std::move(display),
          .Environment = std::move(environment)};
}

std::optional<long> ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

std::string LargestMappings(pid_t pid, int count) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> resident;
  std::string line;
  std::string name;
  while (std::getline(smaps, line)) {
    // A mapping's line: its range, permissions, offset, device, inode, then the name if any.
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode;
    fields >> range >> permissions >> offset >> device >> inode;
    if (range.find('-') != std::string::npos && !range.ends_with(':')) {
      name.clear();
      std::getline(fields >> std::ws, name);
      if (name.empty()) name = "[anonymous]";
    } else if (line.starts_with("Rss:")) {
      resident[name] += std::stol(line.substr(4));
    }
  }
  std::vector<std::pair<long, std::string>> largest;
  for (const auto& [mapped, kib] : resident) largest.emplace_back(kib, mapped);
  std::sort(largest.rbegin(), largest.rend());
  if (largest.size() > static_cast<size_t>(count)) largest.resize(count);
  std::string text;
  for (const auto& [kib, mapped] : largest) text += std::to_string(kib) + " " + mapped + "\n";
  return text;
}

void NestedDisplayFixture::StartProgram(const std::vector<std::string>& extra) {
  std::vector<std::string> environment{WaylandLeakSuppressions};
  environment.insert(environment.end(), extra.begin(), extra.end());
  StartOnCompositor(ProgramOn(std::nullopt, environment));
}

}  // namespace e2e
