// The real program under test, started as a child process by a launcher of the test's choosing.
#include "harness/Program.h"

namespace harness {

namespace {

std::vector<std::string> ProgramEnvironment(const Launch& launch) {
  std::vector<std::string> extra = launch.Environment;
  if (launch.Display) extra.push_back("DISPLAY=" + *launch.Display);
  return CleanEnvironment(extra);
}

std::vector<std::string> Command(const Launch& launch) {
  std::vector<std::string> command = launch.Launcher;
  command.push_back(launch.Path);
  return command;
}

}  // namespace

Program::Program(const Launch& launch)
    : Launch_(launch),
      Process_({.Argv = Command(launch),
                .Environment = ProgramEnvironment(launch),
                .StderrFd = Stderr_.Descriptor()}) {}

std::string Program::Describe() {
  const std::optional<int> status = WaitForExit(std::chrono::milliseconds{0});
  return (status ? DescribeStatus(status) : "running") + ", with stderr:\n" + Stderr();
}

}  // namespace harness
