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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Path_.string();
    const size_t offset = abstractName ? 1 : 0;
    path.copy(address.sun_path + offset, sizeof address.sun_path - 1 - offset);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + !abstractName);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
      close(fd);
      return;
    }
    Listeners_.push_back(fd);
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
    environment = {runtime.Variable(), "WAYLAND_DISPLAY=" + name};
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

}  // namespace
}  // namespace e2e
