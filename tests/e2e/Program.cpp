// The real program under test, started as a child process on a display of the test's choosing.
#include "e2e/Program.h"

namespace e2e {

namespace {

std::vector<std::string> ProgramEnvironment(const std::optional<std::string>& display,
                                            std::vector<std::string> extra) {
  if (display) extra.push_back("DISPLAY=" + *display);
  return harness::CleanEnvironment(extra);
}

std::vector<std::string> Command(std::vector<std::string> wrapper, const std::string& path) {
  wrapper.push_back(path);
  return wrapper;
}

}  // namespace

Program::Program(const std::optional<std::string>& display,
                 const std::vector<std::string>& extraEnvironment,
                 const std::vector<std::string>& wrapper, const std::string& path)
    : Process_({.Argv = Command(wrapper, path),
                .Environment = ProgramEnvironment(display, extraEnvironment),
                .StderrFd = Stderr_.Descriptor()}) {}

}  // namespace e2e
