// The real program under test, started as a child process on a display of the test's choosing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/Process.h"

namespace e2e {

class Program {
 public:
  // Starts the program with DISPLAY set to `display`, or with no display at all when there is
  // none, and with `extraEnvironment` ("NAME=value" each); the rest of the environment is
  // inherited, less what harness::CleanEnvironment drops. A `wrapper` (a command and its
  // arguments, such as valgrind's) runs the program instead of it being started directly.
  // `path` is the program to start, the real one unless a test build is asked for.
  explicit Program(const std::optional<std::string>& display,
                   const std::vector<std::string>& extraEnvironment = {},
                   const std::vector<std::string>& wrapper = {},
                   const std::string& path = MASKED_SPRITE_PROGRAM);

  // The exit status, once the program has ended; nothing while it runs on past `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    return Process_.WaitFor(timeout);
  }
  bool Running() { return Process_.Running(); }
  pid_t Pid() const { return Process_.Pid(); }
  void Signal(int signal) { Process_.Signal(signal); }
  // Everything the program has written to stderr so far.
  std::string Stderr() const { return Stderr_.Contents(); }

 private:
  // Declared first so that it outlives the process that writes to it.
  harness::CaptureFile Stderr_;
  harness::ChildProcess Process_;
};

}  // namespace e2e
