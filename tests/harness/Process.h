// Child processes for the X11 test harness: spawned, waited for with deadlines, always reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// An unlinked temporary file that a child writes to and the test reads back.
class CaptureFile {
 public:
  CaptureFile();
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int Descriptor() const { return Fd_; }
  std::string Contents() const;

 private:
  int Fd_ = -1;
};

struct SpawnOptions {
  std::vector<std::string> Argv;  // Argv[0] is looked up on PATH
  std::vector<std::string> Environment;
  // Where the child's stdout and stderr go; -1 sends them to /dev/null.
  int StdoutFd = -1;
  int StderrFd = -1;
  // Further descriptors that the child keeps under their own numbers.
  std::vector<int> InheritedFds;
};

// A running child. Whatever happens in a test, the destructor kills and reaps it, so that a
// hung or modal program never outlives the test or holds up the run.
class ChildProcess {
 public:
  // Throws std::system_error when the process cannot be started.
  explicit ChildProcess(const SpawnOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return Pid_; }
  // The exit status (0 to 255), or minus the signal that ended it; nothing when the child is
  // still running after `timeout`.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  bool Running() { return !WaitFor(std::chrono::milliseconds{0}); }
  void Signal(int signal);
  // SIGKILL, then reaps it; returns how it ended.
  std::optional<int> Kill();

 private:
  pid_t Pid_ = -1;
  std::optional<int> Status_;
};

// Says "exit status 3" or "killed by signal 9" for a status from ChildProcess::WaitFor.
std::string DescribeStatus(std::optional<int> status);

// This process's environment without any display, runtime directory or SDL setting, plus
// `extra` ("NAME=value" each), which replaces any inherited value of the same name.
std::vector<std::string> CleanEnvironment(const std::vector<std::string>& extra = {});

struct CommandResult {
  std::optional<int> ExitStatus;  // nothing when the command was killed at its deadline
  std::string Output;             // stdout and stderr together
};

// Runs a command to its end, killing it when it takes longer than `timeout`.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout);

}  // namespace harness
