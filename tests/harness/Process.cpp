// Child processes for the X11 test harness: spawned, waited for with deadlines, always reaped.
#include "harness/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "harness/Timing.h"

extern char** environ;

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

std::system_error SystemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// Owns posix_spawn's file actions so that every path out of the constructor releases them.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&Actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&Actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &Actions_; }

 private:
  posix_spawn_file_actions_t Actions_;
};

void Redirect(FileActions& actions, int from, int to) {
  if (from < 0) {
    posix_spawn_file_actions_addopen(actions.Get(), to, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(actions.Get(), from, to);
  }
}

}  // namespace

CaptureFile::CaptureFile() {
  std::string path = (std::filesystem::temp_directory_path() / "masked-sprite-e2e-XXXXXX").string();
  Fd_ = mkostemp(path.data(), O_CLOEXEC);
  if (Fd_ < 0) throw SystemError("cannot create a capture file");
  // Nothing else needs the name, and an unlinked file cannot be left behind.
  unlink(path.c_str());
}

CaptureFile::~CaptureFile() {
  close(Fd_);
}

std::string CaptureFile::Contents() const {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(Fd_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Redirect(actions, options.StdoutFd, STDOUT_FILENO);
  Redirect(actions, options.StderrFd, STDERR_FILENO);
  // A dup2 onto the same number clears close-on-exec in the child only, so the descriptor
  // reaches this child and no other.
  for (int fd : options.InheritedFds) posix_spawn_file_actions_adddup2(actions.Get(), fd, fd);

  std::vector<char*> argv;
  for (const std::string& arg : options.Argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& var : options.Environment) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);

  const int error = posix_spawnp(&Pid_, argv[0], actions.Get(), nullptr, argv.data(), envp.data());
  if (error != 0) {
    Pid_ = -1;
    throw std::system_error(error, std::generic_category(), "cannot start " + options.Argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (Pid_ > 0) Kill();
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Status_) {
    int status = 0;
    const pid_t got = waitpid(Pid_, &status, WNOHANG);
    if (got == Pid_) {
      Status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (got < 0 && errno != EINTR) throw SystemError("waitpid");
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(ChildPollInterval);
  }
  return Status_;
}

void ChildProcess::Signal(int signal) {
  if (!Status_) kill(Pid_, signal);
}

std::optional<int> ChildProcess::Kill() {
  Signal(SIGKILL);
  return WaitFor(StopTimeout);
}

std::string DescribeStatus(std::optional<int> status) {
  if (!status) return "still running";
  if (*status < 0) return "killed by signal " + std::to_string(-*status);
  return "exit status " + std::to_string(*status);
}

std::vector<std::string> CleanEnvironment(const std::vector<std::string>& extra) {
  // The tests choose the display themselves; an inherited one, a Wayland session found through
  // the runtime directory, or a video driver forced by the caller's shell would put the
  // program somewhere else, and the caller's Wine settings would take it out of the tests'
  // own Wine prefix.
  constexpr std::string_view Dropped[] = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SDL_", "WINE"};
  std::vector<std::string> environment;
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string_view entry(*var);
    bool drop = false;
    for (std::string_view prefix : Dropped) drop = drop || entry.starts_with(prefix);
    // What the caller sets replaces what was inherited.
    for (const std::string& set : extra) {
      const std::string_view name = std::string_view(set).substr(0, set.find('=') + 1);
      drop = drop || entry.starts_with(name);
    }
    if (!drop) environment.emplace_back(entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout) {
  CaptureFile output;
  ChildProcess child({.Argv = argv,
                      .Environment = environment,
                      .StdoutFd = output.Descriptor(),
                      .StderrFd = output.Descriptor()});
  std::optional<int> status = child.WaitFor(timeout);
  if (!status) child.Kill();
  return {status, output.Contents()};
}

}  // namespace harness
