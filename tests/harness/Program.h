// The real program under test, started as a child process by a launcher of the test's choosing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/Process.h"
#include "harness/Timing.h"

namespace harness {

// How a program is started: directly, under a wrapper (valgrind) or by a launcher (wine).
struct Launch {
  // The program; the launcher's last argument when there is one.
  std::string Path;
  // The command that runs the program, with its arguments: {"wine"}, {"valgrind", ...}.
  std::vector<std::string> Launcher;
  // DISPLAY, or no display at all.
  std::optional<std::string> Display;
  // "NAME=value" each, on top of the caller's environment less what CleanEnvironment drops.
  std::vector<std::string> Environment;
  // How long its window may take to appear.
  std::chrono::milliseconds WindowTimeout = harness::WindowTimeout;
};

class Program {
 public:
  explicit Program(const Launch& launch);

  // The exit status, once the program has ended; nothing while it runs on past `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    return Process_.WaitFor(timeout);
  }
  bool Running() { return Process_.Running(); }
  pid_t Pid() const { return Process_.Pid(); }
  void Signal(int signal) { Process_.Signal(signal); }
  // Everything the program has written to stderr so far.
  std::string Stderr() const { return Stderr_.Contents(); }
  // "running" or how it ended, with its stderr: what a failure message says of it.
  std::string Describe();
  const Launch& How() const { return Launch_; }

 private:
  Launch Launch_;
  // Declared before the process so that it outlives the process that writes to it.
  CaptureFile Stderr_;
  ChildProcess Process_;
};

}  // namespace harness
