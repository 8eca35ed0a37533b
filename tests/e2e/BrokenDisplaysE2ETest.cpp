// Displays that break their protocol while the program starts: an X server or a compositor that
// hangs up at once, after the first request or after the registry, or on the program's second
// connection; one that sends an HTTP server's bytes; one that never answers.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "e2e/NestedDisplayFixture.h"
#include "harness/RuntimeDirectory.h"
#include "support/SceneFixture.h"

namespace e2e {
namespace {

using harness::DescribeStatus;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

enum class Speaks { X11, Wayland };

// What the display does with each connection.
enum class Behaviour {
  // Accepts and closes.
  HangsUp,
  // Reads the client's first request, then closes.
  HangsUpAfterTheFirstRequest,
  // Answers the first exchange (Wayland: the registry and its round trip), then closes.
  HangsUpAfterTheRegistry,
  // Answers the first connection's exchange in full; hangs up on every later one (SDL's own).
  HangsUpOnTheSecondConnection,
  // Sends what an HTTP server sends a request it cannot parse, and closes.
  AnswersInHttp,
  // Takes the connection and never says anything.
  StaysSilent,
};

constexpr char HttpAnswer[] =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\n"
    "Connection: close\r\n\r\nBad Request";

void PutWord(std::string& bytes, uint32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A Wayland event: the object, its size and opcode, its words.
std::string Event(uint32_t object, uint32_t opcode, const std::string& arguments) {
  std::string message;
  PutWord(message, object);
  PutWord(message, static_cast<uint32_t>(8 + arguments.size()) << 16 | opcode);
  return message + arguments;
}

// The answers to what a Wayland client asked in `requests`: a global or two for a registry,
// done and delete_id for a sync.
std::string WaylandAnswers(const std::string& requests) {
  std::string answers;
  for (size_t at = 0; requests.size() - at >= 12;) {
    uint32_t object = 0, sizeAndOpcode = 0, id = 0;
    std::memcpy(&object, requests.data() + at, 4);
    std::memcpy(&sizeAndOpcode, requests.data() + at + 4, 4);
    std::memcpy(&id, requests.data() + at + 8, 4);
    const uint32_t size = sizeAndOpcode >> 16;
    if (size < 8) break;
    if (object == 1 && (sizeAndOpcode & 0xFFFF) == 1) {
      // wl_registry.global(1, "wl_compositor", 6), the string with its length and padding.
      std::string global;
      PutWord(global, 1);
      const std::string name = "wl_compositor";
      PutWord(global, static_cast<uint32_t>(name.size() + 1));
      global += name;
      global.append(4 - name.size() % 4, '\0');
      PutWord(global, 6);
      answers += Event(id, 0, global);
    }
    if (object == 1 && (sizeAndOpcode & 0xFFFF) == 0) {
      std::string serial, deleted;
      PutWord(serial, 1);
      PutWord(deleted, id);
      answers += Event(id, 0, serial) + Event(1, 1, deleted);
    }
    at += size;
  }
  return answers;
}

// X11's reply to a connection setup that fails, as a server that wants authorisation sends it.
std::string X11Refusal() {
  const std::string reason = "test";
  std::string reply = {0, static_cast<char>(reason.size()), 11, 0, 0, 0, 1, 0};
  return reply + reason;
}

// A listening stream socket at `where`, or in Linux's abstract namespace under that name (as X
// servers also listen); -1 where it cannot be made.
int ListenOn(const std::filesystem::path& where, bool abstractName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = where.string();
  const size_t offset = abstractName ? 1 : 0;
  path.copy(address.sun_path + offset, sizeof address.sun_path - 1 - offset);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + !abstractName);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A display on a Unix socket (X11's also on its abstract twin, which Xlib tries first) that
// serves each connection by its behaviour on a thread of its own.
class BrokenDisplay {
 public:
  BrokenDisplay(Speaks protocol, Behaviour behaviour, const std::filesystem::path& path)
      : Protocol_(protocol), Behaviour_(behaviour), Path_(path) {
    Listen(false);
    if (protocol == Speaks::X11) Listen(true);
    Thread_ = std::thread([this] { Serve(); });
  }
  ~BrokenDisplay() {
    Stop_ = true;
    Thread_.join();
    for (const int fd : Listeners_) close(fd);
    for (const int fd : Kept_) close(fd);
    std::error_code ignored;
    std::filesystem::remove(Path_, ignored);
  }
  BrokenDisplay(const BrokenDisplay&) = delete;
  BrokenDisplay& operator=(const BrokenDisplay&) = delete;

  bool Listening() const { return Listeners_.size() == (Protocol_ == Speaks::X11 ? 2u : 1u); }

 private:
  void Listen(bool abstractName) {
    if (const int fd = ListenOn(Path_, abstractName); fd >= 0) Listeners_.push_back(fd);
  }

  void Serve() {
    int served = 0;
    while (!Stop_) {
      std::vector<pollfd> waits;
      for (const int fd : Listeners_) waits.push_back({fd, POLLIN, 0});
      if (poll(waits.data(), waits.size(), 50) <= 0) continue;
      for (const pollfd& wait : waits) {
        if ((wait.revents & POLLIN) == 0) continue;
        const int client = accept4(wait.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (ServeOne(client, served++)) {
          Kept_.push_back(client);
        } else {
          close(client);
        }
      }
    }
  }

  // Reads what the client sent within a moment; empty when it sent nothing or hung up.
  static std::string Read(int client) {
    pollfd wait{client, POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) return {};
    char buffer[4096];
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

  // Serves the `index`th connection; says whether to keep it open.
  bool ServeOne(int client, int index) {
    const auto answer = [&](const std::string& requests) {
      const std::string bytes = Protocol_ == Speaks::X11 ? X11Refusal() : WaylandAnswers(requests);
      send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    };
    switch (Behaviour_) {
      case Behaviour::HangsUp:
        return false;
      case Behaviour::HangsUpAfterTheFirstRequest:
        Read(client);
        return false;
      case Behaviour::HangsUpAfterTheRegistry:
        answer(Read(client));
        return false;
      case Behaviour::HangsUpOnTheSecondConnection:
        if (index > 0) return false;
        // Every round trip of the first connection, until the client closes it.
        for (std::string requests = Read(client); !requests.empty(); requests = Read(client)) {
          answer(requests);
        }
        return false;
      case Behaviour::AnswersInHttp:
        Read(client);
        send(client, HttpAnswer, sizeof HttpAnswer - 1, MSG_NOSIGNAL);
        return false;
      case Behaviour::StaysSilent:
        return true;
    }
    return false;
  }

  Speaks Protocol_;
  Behaviour Behaviour_;
  std::filesystem::path Path_;
  std::vector<int> Listeners_;
  std::vector<int> Kept_;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

// An X display number with neither socket taken.
int FreeDisplayNumber() {
  for (int number = 700 + ::getpid() % 200;; ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) return number;
  }
}

struct BrokenCase {
  const char* Name;
  Speaks Protocol;
  Behaviour Does;
  const char* Cause;
  friend void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.Name; }
};

class BrokenDisplays : public ::testing::TestWithParam<BrokenCase> {};

constexpr milliseconds ExitLimit{10000};

// One line naming the display and the cause, status 1, never a crash; the line and the time
// are kept among the test's properties.
TEST_P(BrokenDisplays, EndTheProgramWithOneLine) {
  harness::RuntimeDirectory runtime("masked-sprite-broken");
  std::filesystem::path path;
  std::vector<std::string> environment;
  std::string name;
  if (GetParam().Protocol == Speaks::X11) {
    const int number = FreeDisplayNumber();
    std::filesystem::create_directories("/tmp/.X11-unix");
    path = "/tmp/.X11-unix/X" + std::to_string(number);
    name = ":" + std::to_string(number);
    environment = {"DISPLAY=" + name};
  } else {
    name = "broken";
    path = runtime.Path() / name;
    environment = {runtime.Variable(), "WAYLAND_DISPLAY=" + name, WaylandLeakSuppressions};
  }
  const BrokenDisplay display(GetParam().Protocol, GetParam().Does, path);
  ASSERT_TRUE(display.Listening()) << "cannot listen on " << path;
  const auto start = Clock::now();
  harness::Program app(ProgramOn(std::nullopt, environment));
  const std::optional<int> status = app.WaitForExit(ExitLimit);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  if (!status) app.Signal(SIGKILL);
  const std::string errors = app.Stderr();
  RecordProperty("Line", errors);
  RecordProperty("Milliseconds", static_cast<int>(took.count()));
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status) << " after " << took.count()
                       << " ms";
  EXPECT_EQ(errors, "masked-sprite: cannot open the window: the display " + name + " " +
                        GetParam().Cause + "\n");
}

constexpr const char* ClosedWhileStarting = "closed the connection while the program started";

INSTANTIATE_TEST_SUITE_P(
    HangUps, BrokenDisplays,
    ::testing::Values(BrokenCase{"WaylandAtOnce", Speaks::Wayland, Behaviour::HangsUp,
                                 ClosedWhileStarting},
                      BrokenCase{"WaylandAfterTheFirstRequest", Speaks::Wayland,
                                 Behaviour::HangsUpAfterTheFirstRequest, ClosedWhileStarting},
                      BrokenCase{"WaylandAfterTheRegistry", Speaks::Wayland,
                                 Behaviour::HangsUpAfterTheRegistry, ClosedWhileStarting},
                      BrokenCase{"WaylandOnSdlsConnection", Speaks::Wayland,
                                 Behaviour::HangsUpOnTheSecondConnection, ClosedWhileStarting},
                      BrokenCase{"X11AtOnce", Speaks::X11, Behaviour::HangsUp, ClosedWhileStarting},
                      BrokenCase{"X11AfterTheFirstRequest", Speaks::X11,
                                 Behaviour::HangsUpAfterTheFirstRequest, ClosedWhileStarting},
                      BrokenCase{"X11OnXlibsConnection", Speaks::X11,
                                 Behaviour::HangsUpOnTheSecondConnection, ClosedWhileStarting}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    OtherProtocols, BrokenDisplays,
    ::testing::Values(
        BrokenCase{
            "WaylandGetsHttp", Speaks::Wayland, Behaviour::AnswersInHttp,
            "does not speak the Wayland protocol (it answered \"HTTP/1.1 400 Bad Request\")"},
        BrokenCase{"X11GetsHttp", Speaks::X11, Behaviour::AnswersInHttp,
                   "does not speak the X11 protocol (it answered \"HTTP/1.1 400 Bad Request\")"},
        BrokenCase{"WaylandSilent", Speaks::Wayland, Behaviour::StaysSilent,
                   "did not answer the Wayland handshake within 5 s"},
        BrokenCase{"X11Silent", Speaks::X11, Behaviour::StaysSilent,
                   "did not answer the X11 handshake within 5 s"}),
    [](const auto& info) { return std::string(info.param.Name); });

// SIGTERM while the program waits for a display's answer ends it at once, as ever.
TEST(BrokenDisplay, ThatStaysSilentEndsOnSigterm) {
  const int number = FreeDisplayNumber();
  const BrokenDisplay display(Speaks::X11, Behaviour::StaysSilent,
                              "/tmp/.X11-unix/X" + std::to_string(number));
  ASSERT_TRUE(display.Listening());
  harness::Program app(ProgramOn(":" + std::to_string(number)));
  std::this_thread::sleep_for(milliseconds{700});
  ASSERT_TRUE(app.Running()) << app.Describe();
  app.Signal(SIGTERM);
  const std::optional<int> status = app.WaitForExit(milliseconds{1000});
  EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
  EXPECT_EQ(app.Stderr(),
            "masked-sprite: the display did not answer, so SIGTERM ended the program at once\n");
}

// A Unix socket in front of a real display that passes everything on, descriptors too, and hangs
// up on a connection once the display has sent it `cutAfter` bytes: the display dying at that
// point of the program's start. The first `spared` connections are let through whole: the
// program's own first exchange, and on X11 the one it asks the screen's visuals on, so that the
// cut falls on Xlib's in the program or SDL's own.
class CuttingProxy {
 public:
  CuttingProxy(const std::filesystem::path& path, bool abstractToo,
               const std::filesystem::path& display, int spared, size_t cutAfter)
      : Path_(path), Display_(display), Spared_(spared), CutAfter_(cutAfter) {
    Listen(false);
    if (abstractToo) Listen(true);
    Thread_ = std::thread([this] { Serve(); });
  }
  ~CuttingProxy() {
    Stop_ = true;
    Thread_.join();
    for (const int fd : Listeners_) close(fd);
    for (const Link& link : Links_) {
      close(link.Client);
      close(link.Display);
    }
    std::error_code ignored;
    std::filesystem::remove(Path_, ignored);
  }
  CuttingProxy(const CuttingProxy&) = delete;
  CuttingProxy& operator=(const CuttingProxy&) = delete;

  bool Listening() const { return !Listeners_.empty(); }

 private:
  struct Link {
    int Client;
    int Display;
    size_t FromDisplay;
    bool Cuttable;
  };

  void Listen(bool abstractName) {
    if (const int fd = ListenOn(Path_, abstractName); fd >= 0) Listeners_.push_back(fd);
  }

  int ConnectToDisplay() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Display_.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      return fd;
    }
    if (fd >= 0) close(fd);
    return -1;
  }

  // Passes one read on, with the descriptors that came with it; false when `from` is done.
  static bool Pass(int from, int to, size_t& bytes) {
    char buffer[65536];
    char control[CMSG_SPACE(sizeof(int) * 28)] = {};
    iovec part{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    if (n <= 0) return false;
    part.iov_len = static_cast<size_t>(n);
    if (message.msg_controllen == 0) message.msg_control = nullptr;
    const bool sent = sendmsg(to, &message, MSG_NOSIGNAL) == n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) close(reinterpret_cast<int*>(CMSG_DATA(c))[i]);
    }
    bytes += static_cast<size_t>(n);
    return sent;
  }

  void Serve() {
    while (!Stop_) {
      std::vector<pollfd> waits;
      for (const int fd : Listeners_) waits.push_back({fd, POLLIN, 0});
      for (const Link& link : Links_) {
        waits.push_back({link.Client, POLLIN, 0});
        waits.push_back({link.Display, POLLIN, 0});
      }
      if (poll(waits.data(), waits.size(), 50) <= 0) continue;
      // The links polled, before any that this round accepts.
      const size_t polled = Links_.size();
      for (size_t i = 0; i < Listeners_.size(); ++i) {
        if ((waits[i].revents & POLLIN) == 0) continue;
        const int client = accept4(Listeners_[i], nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int display = ConnectToDisplay();
        if (display < 0) {
          close(client);
          continue;
        }
        Links_.push_back({client, display, 0, Accepted_++ >= Spared_});
      }
      std::vector<Link> kept(Links_.begin() + static_cast<ptrdiff_t>(polled), Links_.end());
      for (size_t i = 0; i < polled; ++i) {
        Link link = Links_[i];
        const pollfd& client = waits[Listeners_.size() + 2 * i];
        const pollfd& display = waits[Listeners_.size() + 2 * i + 1];
        size_t ignored = 0;
        bool open = true;
        if (client.revents != 0) open = Pass(link.Client, link.Display, ignored);
        if (open && display.revents != 0) open = Pass(link.Display, link.Client, link.FromDisplay);
        if (open && link.Cuttable && link.FromDisplay >= CutAfter_) open = false;
        if (open) {
          kept.push_back(link);
        } else {
          close(link.Client);
          close(link.Display);
        }
      }
      Links_ = std::move(kept);
    }
  }

  std::filesystem::path Path_;
  std::filesystem::path Display_;
  int Spared_;
  size_t CutAfter_;
  std::vector<int> Listeners_;
  // Only the serving thread touches the links once it runs, and the destructor after it ended.
  std::vector<Link> Links_;
  int Accepted_ = 0;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

// The bytes after which the display hangs up: in its answer to the connection, among the
// registry's globals or the setup's screens, as the window is made and as it is shown.
constexpr size_t CutPoints[] = {1, 100, 400, 800, 1200, 1600, 2400, 3200};

class HangUpsWhileStarting : public NestedDisplayFixture,
                             public ::testing::WithParamInterface<Speaks> {};

// At every cut, a real server or compositor that hangs up while the program starts ends it with
// one line, status 1, never a crash; a cut after start-up leaves it running.
TEST_P(HangUpsWhileStarting, EndTheProgramWithOneLine) {
  StartServer();
  std::filesystem::path display, proxy;
  std::vector<std::string> environment;
  std::string name;
  if (GetParam() == Speaks::Wayland) {
    StartWeston();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string runtime, socket;
    for (const std::string& variable : Weston->ClientEnvironment()) {
      if (variable.starts_with("XDG_RUNTIME_DIR=")) runtime = variable.substr(16);
      if (variable.starts_with("WAYLAND_DISPLAY=")) socket = variable.substr(16);
    }
    display = std::filesystem::path(runtime) / socket;
    proxy = std::filesystem::path(runtime) / "cutting";
    name = "cutting";
    environment = {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + name,
                   WaylandLeakSuppressions};
  } else {
    display = "/tmp/.X11-unix/X" + Server->DisplayName().substr(1);
    const int number = FreeDisplayNumber();
    proxy = "/tmp/.X11-unix/X" + std::to_string(number);
    name = ":" + std::to_string(number);
    environment = {"DISPLAY=" + name};
  }
  int running = 0;
  // SDL's Wayland connection is the second; on X11 Xlib's first, then SDL's.
  const int mostSpared = GetParam() == Speaks::X11 ? 2 : 1;
  for (int spared = 1; spared <= mostSpared; ++spared) {
    for (const size_t cut : CutPoints) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes, " + std::to_string(spared) +
                   " connections spared");
      const CuttingProxy cutting(proxy, GetParam() == Speaks::X11, display, spared, cut);
      ASSERT_TRUE(cutting.Listening());
      harness::Program app(ProgramOn(std::nullopt, environment));
      const std::optional<int> status = app.WaitForExit(milliseconds{3000});
      if (!status) {
        // The display sent less than that in all of the start: nothing was cut.
        ++running;
        app.Signal(SIGTERM);
        EXPECT_EQ(app.WaitForExit(milliseconds{1000}), 0) << app.Describe();
        continue;
      }
      EXPECT_EQ(status, 1) << "the program is " << DescribeStatus(status);
      // Before SDL has started the line says that the window could not be opened; after, the
      // window system says it.
      const std::string errors = app.Stderr();
      EXPECT_TRUE(errors.starts_with("masked-sprite: ")) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
      EXPECT_TRUE(errors.ends_with("the display " + name +
                                   " closed the connection while the program started\n"))
          << errors;
    }
  }
  RecordProperty("CutsAfterStart", running);
}

INSTANTIATE_TEST_SUITE_P(Displays, HangUpsWhileStarting,
                         ::testing::Values(Speaks::X11, Speaks::Wayland), [](const auto& info) {
                           return info.param == Speaks::X11 ? "X11" : "Wayland";
                         });

}  // namespace
}  // namespace e2e
