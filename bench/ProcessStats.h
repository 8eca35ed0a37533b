// What /proc says about a running process: its CPU time, its memory, how often it was woken.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string_view>

namespace bench {

// Thrown when /proc cannot be read or parsed, most often because the process has ended.
class StatsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The CPU time so far, all threads together, from /proc/PID/stat.
double CpuSeconds(pid_t pid);
// One "Vm...:" line of /proc/PID/status ("VmRSS", "VmHWM"), in KiB.
long StatusKiB(pid_t pid, std::string_view field);
// How often all the threads have been switched out so far; a program that sleeps when idle
// is switched out only when something wakes it.
long ContextSwitches(pid_t pid);

}  // namespace bench
