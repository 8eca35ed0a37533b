// What /proc says about a running process: its CPU time, its memory, how often it was woken.
#include "bench/ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) throw StatsError("cannot read /proc/PID/stat");
  // The command name may hold spaces and parentheses; the fields start after its last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) throw StatsError("cannot parse /proc/PID/stat");
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> tokens;
  for (std::string token; fields >> token;) tokens.push_back(token);
  // Field 3 (state) is the first token; utime and stime are fields 14 and 15.
  constexpr size_t UtimeToken = 14 - 3;
  constexpr size_t StimeToken = 15 - 3;
  if (tokens.size() <= StimeToken) throw StatsError("short /proc/PID/stat");
  const double ticks = std::stod(tokens[UtimeToken]) + std::stod(tokens[StimeToken]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusKiB(pid_t pid, std::string_view field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  throw StatsError("no " + std::string(field) + " in /proc/PID/status");
}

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
  if (error) throw StatsError("cannot list /proc/PID/task");
  return total;
}

}  // namespace bench
