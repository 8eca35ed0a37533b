// Ways out on POSIX systems: SIGTERM and SIGINT end the program whatever it waits for, and the
// error box runs in a process group of its own that ends with the program.
#include "platform/sdl/Exits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

namespace {

// A signal handler has no context but what lives at file scope; these are written once before
// the handlers are installed, or are sig_atomic_t.
volatile std::sig_atomic_t Arrived = 0;
// Whether the program's error line has been written.
volatile std::sig_atomic_t LineWritten = 0;
// The error box's process group while the box is shown, 0 otherwise.
volatile std::sig_atomic_t BoxGroup = 0;
// SDL's own handler, which turns the signal into its quit event at the next pump.
void (*SdlHandler)(int) = nullptr;
timer_t Watchdog{};
bool WatchdogReady = false;
// Where the handlers write their line: stderr as the program started with it, not the null
// device that quiets the libraries while SDL starts.
int ErrorOutput = STDERR_FILENO;
bool Caught = false;

// How long the event loop has to take a signal and end the program before the program ends
// without it: well inside the second a logout grants.
constexpr long GraceNanoseconds = 500'000'000;
// SDL's wait pumps its events (where it turns a signal into its quit event) and then polls the
// display: a signal between the two is seen only at the next event, which may never come. The
// watchdog interrupts the poll this often during the grace, so that the pump comes round.
constexpr long NudgeNanoseconds = 10'000'000;
volatile std::sig_atomic_t Nudges = 0;
constexpr int ExitSignals[] = {SIGTERM, SIGINT};

constexpr char TermLine[] =
    "masked-sprite: the display did not answer, so SIGTERM ended the program at once\n";
constexpr char IntLine[] =
    "masked-sprite: the display did not answer, so SIGINT ended the program at once\n";

// The stack overflow's line, made before it is needed: a handler on a full stack cannot format.
// The main thread's stack lies below where it stood when the catch was set up, at most the
// limit down, and the kernel keeps a guard gap below that.
std::string OverflowLine;
uintptr_t StackTop = 0;
uintptr_t StackFloor = 0;
struct sigaction BeforeOverflow {};
// The stack the handler runs on, for the process's life (a handler for an exhausted stack needs
// one of its own).
constexpr size_t HandlerStackBytes = 64 * 1024;
// The kernel's gap below the stack's limit (stack_guard_gap, 256 pages), and some room.
constexpr uintptr_t GuardGapBytes = 2 * 1024 * 1024;

// Only async-signal-safe calls from here to the handlers' end.
[[noreturn]] void EndNow(int signal) {
  if (BoxGroup > 0) {
    // The error's line is on stderr already; the box goes with the program.
    kill(-BoxGroup, SIGKILL);
  } else {
    const bool term = signal != SIGINT;
    const ssize_t written = write(ErrorOutput, term ? TermLine : IntLine,
                                  (term ? sizeof TermLine : sizeof IntLine) - 1);
    static_cast<void>(written);
  }
  _exit(1);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Both exit signals and the watchdog wait while one of them is handled.
  for (const int s : ExitSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  // No SA_RESTART: a wait in poll() returns, so that SDL's loop and ours look at the signal.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

volatile std::sig_atomic_t LastExitSignal = SIGTERM;

extern "C" void OnWatchdog(int) {
  // Arriving is the nudge: it ends SDL's poll with EINTR.
  Nudges = Nudges + 1;
  if (Nudges < GraceNanoseconds / NudgeNanoseconds) return;
  EndNow(LastExitSignal);
}

extern "C" void OnSegmentationFault(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (address < StackFloor || address >= StackTop) {
    // Not the stack: the fault comes back at once, to the handling it had before.
    sigaction(SIGSEGV, &BeforeOverflow, nullptr);
    return;
  }
  const ssize_t written = write(ErrorOutput, OverflowLine.data(), OverflowLine.size());
  static_cast<void>(written);
  _exit(1);
}

// In the box's process: its parent gone or a signal to end it, the box's whole group ends.
extern "C" void EndBoxGroup(int) {
  kill(0, SIGKILL);
  _exit(1);
}

extern "C" void OnExitSignal(int signal) {
  if (BoxGroup > 0) EndNow(signal);
  if (Arrived) {
    // One request to end often comes as two signals close together (GNU timeout sends its
    // child one and its group another): a second one within the grace ends the program as the
    // first does, by the loop where it answers, by the watchdog where it does not. Without a
    // watchdog there is nothing else to end it.
    if (!WatchdogReady) EndNow(signal);
    return;
  }
  Arrived = 1;
  LastExitSignal = signal;
  if (WatchdogReady) {
    itimerspec due{};
    due.it_value.tv_nsec = NudgeNanoseconds;
    due.it_interval.tv_nsec = NudgeNanoseconds;
    timer_settime(Watchdog, 0, &due, nullptr);
  }
  if (SdlHandler != nullptr) {
    // SDL's handler puts itself back with signal(); ours takes its place again.
    SdlHandler(signal);
    Install(signal, OnExitSignal);
  }
}

// The box's process shares the program's display connections. What SDL sends through them
// around its box (the window raised again after it) would reach the display among the
// program's own requests and put the two out of step: in the box's process every socket is
// the null device instead. The box itself talks to the display on a connection of its own.
void LeaveTheProgramsConnections(int null) {
  const long most = sysconf(_SC_OPEN_MAX);
  constexpr long Checked = 4096;
  for (int fd = STDERR_FILENO + 1; fd < (most > 0 && most < Checked ? most : Checked); ++fd) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) dup2(null, fd);
  }
}

}  // namespace

// Quirk 19: SDL's own handler only marks a quit for its next pump, which never comes while a
// display round trip waits for an answer; ours keeps it and adds the watchdog.
void CatchExitSignals() {
  if (Caught) return;
  Caught = true;
  // Kept well above the descriptors the libraries count on.
  constexpr int HighDescriptor = 64;
  if (const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, HighDescriptor); saved >= 0) {
    ErrorOutput = saved;
  } else if (const int low = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0); low >= 0) {
    ErrorOutput = low;
  }
  for (const int signal : ExitSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    if (current.sa_handler != SIG_DFL) SdlHandler = current.sa_handler;
    Install(signal, OnExitSignal);
  }
  // A display that hangs up while Xlib writes to it must become Xlib's I/O error, and so the
  // program's one line, not a SIGPIPE that ends the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  Install(SIGALRM, OnWatchdog);
  WatchdogReady = timer_create(CLOCK_MONOTONIC, &event, &Watchdog) == 0;
}

void CatchStackOverflow() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Sanitizers bring a handler stack of their own; others get one.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    void* memory = mmap(nullptr, HandlerStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = HandlerStackBytes;
    if (sigaltstack(&alternate, nullptr) != 0) return;
  }
  int here = 0;
  StackTop = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t reach = static_cast<uintptr_t>(limit.rlim_cur) + GuardGapBytes;
  StackFloor = StackTop > reach ? StackTop - reach : 0;
  OverflowLine = "masked-sprite: the stack ran out: its limit (ulimit -s) is " +
                 std::to_string(limit.rlim_cur / 1024) + " KiB, too little for the program\n";
  struct sigaction action {};
  action.sa_sigaction = OnSegmentationFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, &BeforeOverflow);
}

void WriteErrorLine(const std::string& line) {
  if (LineWritten) return;
  LineWritten = 1;
  std::fflush(stderr);
  for (size_t written = 0; written < line.size();) {
    const ssize_t n = write(ErrorOutput, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

bool ExitSignalArrived() {
  return Arrived != 0;
}

void ShowErrorBox(const std::string& message, SDL_Window* parent) {
  std::fflush(stderr);
  const pid_t parentId = getpid();
  const pid_t box = fork();
  if (box < 0) return;  // no box; the line on stderr says it all
  if (box == 0) {
    // The box and whatever it starts (SDL forks once more on X11, runs zenity on Wayland) form
    // a group of their own that the program ends with itself; a program killed outright
    // (SIGKILL) sends the box's first process SIGTERM, which ends the group.
    setpgid(0, 0);
    for (const int signal : ExitSignals) Install(signal, EndBoxGroup);
    std::signal(SIGALRM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parentId) _exit(0);
    // The one line is the program's: what the box's helpers print (zenity's GTK warnings)
    // goes nowhere.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      LeaveTheProgramsConnections(null);
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "masked-sprite", message.c_str(), parent);
    _exit(0);
  }
  setpgid(box, box);
  BoxGroup = box;
  // A signal that came before the box had its group ends the program now, box and all.
  if (Arrived) EndNow(LastExitSignal);
  while (waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
  }
  BoxGroup = 0;
}

}  // namespace platform
