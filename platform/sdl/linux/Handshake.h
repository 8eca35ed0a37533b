// A display's first exchange, tried on a connection of the program's own before SDL's libraries
// use the display: whether it answers in its protocol, hangs up, or says nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform {

enum class DisplayProtocol { X11, Wayland };

// How long a display has to answer the first exchange. A compositor or X server answers it in
// milliseconds even nested and under sanitizers; five seconds leave room for a machine that is
// swapping, and still end before a user gives up on the program. A signal meanwhile ends the
// program as always.
constexpr std::chrono::seconds HandshakeTimeout{5};

// Connects to the display's local socket `path` (for X11 also its abstract twin), which the
// user knows as `name`, and runs the protocol's first exchange: X11's connection setup (its
// reply's header, whatever it says), Wayland's registry and two round trips. Says why the
// display cannot serve: it closed the connection, answered with something that is no reply in
// its protocol, or did not answer within HandshakeTimeout. Nothing when it answered, or when
// the socket cannot be reached at all (SDL says that in its own way).
std::optional<std::string> HandshakeFailure(DisplayProtocol protocol, const std::string& path,
                                            const std::string& name);

// Whether the local socket at `path` accepts a connection now.
bool SocketAccepts(const std::string& path);

// Whether the X server at `path` lets a client in without authorisation: then a connection of
// Xlib's that failed right after ours was answered was hung up on, not refused.
bool X11AdmitsAnyone(const std::string& path);

}  // namespace platform
