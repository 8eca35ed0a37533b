// A display's first exchange on a connection of the program's own, before SDL uses the display.
#include "platform/sdl/linux/Handshake.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/Printable.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The socket, closed when it goes.
class Connection {
 public:
  explicit Connection(int fd) : Fd_(fd) {}
  ~Connection() {
    if (Fd_ >= 0) close(Fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int Fd() const { return Fd_; }

 private:
  int Fd_;
};

// A connected socket, or -1. `abstractName` puts the path in Linux's abstract namespace, where
// X servers listen too.
int ConnectTo(const std::string& path, bool abstractName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstractName ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstractName ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result = 0;
  do {
    result = connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

enum class Outcome { Answered, Closed, Foreign, Silent };

struct Exchange {
  Outcome Result = Outcome::Answered;
  // The first bytes the display sent, to quote when they are no reply.
  std::string Opening;
  // Whether an X server let the connection in (Success, not Failed or Authenticate).
  bool Admitted = false;
};

// Sends `request`, then reads what the display sends after everything `received` holds until
// `judge` finds the answer whole (Answered) or no answer in the protocol (Foreign), or nothing
// more yet (Silent); the peer's hang-up or the deadline end it sooner.
template <typename Judge>
Exchange Converse(int fd, const std::vector<uint8_t>& request, std::vector<uint8_t>& received,
                  Judge judge) {
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A socket closed before the request went out: the display hung up.
    if (n < 0) return {Outcome::Closed, {}};
    sent += static_cast<size_t>(n);
  }
  const auto deadline = Clock::now() + HandshakeTimeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {Outcome::Silent, {}};
    pollfd socket{fd, POLLIN, 0};
    // A signal interrupts the wait; the program's own handling of it ends the program (a quit
    // the loop never takes ends it within half a second).
    const int ready = poll(&socket, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    std::array<uint8_t, 4096> buffer{};
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    const auto opening = [&] {
      constexpr size_t Quoted = 24;
      return std::string(received.begin(), received.begin() + static_cast<ptrdiff_t>(std::min(
                                                                  received.size(), Quoted)));
    };
    if (n <= 0) {
      // Bytes that made no reply before the hang-up are a foreign answer all the same.
      if (!received.empty() && judge(received) == Outcome::Foreign) {
        return {Outcome::Foreign, opening()};
      }
      return {Outcome::Closed, {}};
    }
    received.insert(received.end(), buffer.begin(), buffer.begin() + n);
    const Outcome outcome = judge(received);
    if (outcome == Outcome::Foreign) return {Outcome::Foreign, opening()};
    if (outcome == Outcome::Answered) return {Outcome::Answered, {}};
  }
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t value) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// X11's connection setup in the client's byte order (little-endian, 'l'), protocol 11.0,
// without authorisation: every server answers it with the 8-byte header of Success, Failed or
// Authenticate, and protocol major version 11.
Exchange X11Setup(int fd) {
  const std::vector<uint8_t> setup = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> received;
  Exchange exchange = Converse(fd, setup, received, [](const std::vector<uint8_t>& got) {
    constexpr uint8_t Authenticate = 2;
    if (got[0] > Authenticate) return Outcome::Foreign;
    if (got.size() < 8) return Outcome::Silent;
    // Authenticate's header has no version, only the length of what follows.
    if (got[0] == Authenticate) return Outcome::Answered;
    const unsigned major = got[2] | got[3] << 8;
    constexpr unsigned X11Major = 11;
    return major == X11Major ? Outcome::Answered : Outcome::Foreign;
  });
  constexpr uint8_t Success = 1;
  exchange.Admitted = exchange.Result == Outcome::Answered && received[0] == Success;
  return exchange;
}

// Wayland's wire: each message a header of the object's id and a word of its size (high half)
// and opcode, in the host's byte order.
constexpr uint32_t DisplayId = 1;
constexpr uint32_t RegistryId = 2;
constexpr uint32_t FirstCallbackId = 3;
constexpr uint32_t SecondCallbackId = 4;
constexpr uint32_t SyncOpcode = 0;
constexpr uint32_t GetRegistryOpcode = 1;
constexpr uint32_t DoneOpcode = 0;
// libwayland's largest message.
constexpr uint32_t MostMessageBytes = 4096;

void PutRequest(std::vector<uint8_t>& bytes, uint32_t id, uint32_t opcode, uint32_t argument) {
  constexpr uint32_t Size = 12;
  PutWord(bytes, id);
  PutWord(bytes, Size << 16 | opcode);
  PutWord(bytes, argument);
}

// Judges the compositor's events so far: whole messages to the objects of the exchange, until
// `callback` is done.
Outcome JudgeWayland(const std::vector<uint8_t>& got, uint32_t callback) {
  size_t at = 0;
  while (got.size() - at >= 8) {
    const uint32_t id = Word(got, at);
    const uint32_t size = Word(got, at + 4) >> 16;
    const uint32_t opcode = Word(got, at + 4) & 0xFFFF;
    if (id < DisplayId || id > SecondCallbackId || size < 8 || size % 4 != 0 ||
        size > MostMessageBytes) {
      return Outcome::Foreign;
    }
    if (got.size() - at < size) break;
    if (id == callback && opcode == DoneOpcode) return Outcome::Answered;
    at += size;
  }
  return Outcome::Silent;
}

// The registry and a round trip, as a client starts, then one more: a compositor that hangs up
// after it sent its globals is seen to before SDL binds them.
Exchange WaylandStart(int fd) {
  std::vector<uint8_t> first;
  PutRequest(first, DisplayId, GetRegistryOpcode, RegistryId);
  PutRequest(first, DisplayId, SyncOpcode, FirstCallbackId);
  // Every event from the first on, so that the second round trip's are read on message bounds.
  std::vector<uint8_t> received;
  const Exchange registry = Converse(fd, first, received, [](const std::vector<uint8_t>& got) {
    return JudgeWayland(got, FirstCallbackId);
  });
  if (registry.Result != Outcome::Answered) return registry;
  std::vector<uint8_t> second;
  PutRequest(second, DisplayId, SyncOpcode, SecondCallbackId);
  return Converse(fd, second, received, [](const std::vector<uint8_t>& got) {
    return JudgeWayland(got, SecondCallbackId);
  });
}

}  // namespace

std::optional<std::string> HandshakeFailure(DisplayProtocol protocol, const std::string& path,
                                            const std::string& name) {
  const bool x11 = protocol == DisplayProtocol::X11;
  int fd = ConnectTo(path, false);
  // Xlib tries the abstract socket first; either will do to learn how the server answers.
  if (fd < 0 && x11) fd = ConnectTo(path, true);
  if (fd < 0) return std::nullopt;
  const Connection connection(fd);
  const Exchange exchange = x11 ? X11Setup(fd) : WaylandStart(fd);
  const std::string display = "the display " + Printable(name);
  const char* words = x11 ? "X11" : "Wayland";
  switch (exchange.Result) {
    case Outcome::Answered:
      return std::nullopt;
    case Outcome::Closed:
      return display + " closed the connection while the program started";
    case Outcome::Foreign:
      return display + " does not speak the " + words + " protocol (it answered \"" +
             Printable(exchange.Opening) + "\")";
    case Outcome::Silent:
      break;
  }
  return display + " did not answer the " + words + " handshake within " +
         std::to_string(HandshakeTimeout.count()) + " s";
}

bool SocketAccepts(const std::string& path) {
  const int fd = ConnectTo(path, false);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool X11AdmitsAnyone(const std::string& path) {
  int fd = ConnectTo(path, false);
  if (fd < 0) fd = ConnectTo(path, true);
  if (fd < 0) return false;
  const Connection connection(fd);
  return X11Setup(fd).Admitted;
}

}  // namespace platform
