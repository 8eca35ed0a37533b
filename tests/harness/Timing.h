// How long the real-window tests wait for the program and its screen, and hold and settle keys.
#pragma once

#include <chrono>
#include <thread>

namespace harness {

// The program's window after a native start; a launcher that starts more (Wine's server and
// desktop on a new display) says its own.
constexpr std::chrono::milliseconds WindowTimeout{10000};
// Wine's first start on a new display also starts its server and desktop process.
constexpr std::chrono::milliseconds WineWindowTimeout{30000};
// A screen showing what is expected: the first frame, a redraw after a resize or a click.
constexpr std::chrono::milliseconds ScreenTimeout{5000};
// The program's end after a close request, a signal or the loss of its display.
constexpr std::chrono::milliseconds ExitTimeout{10000};
// Programs under memcheck run some thirty times slower.
constexpr std::chrono::milliseconds MemcheckTimeout{60000};
// How often a wait looks again.
constexpr std::chrono::milliseconds PollInterval{10};
// A helper tool the tests run to its end (wtype, xdpyinfo, weston-info).
constexpr std::chrono::milliseconds ToolTimeout{10000};
// A key held long enough for about twenty ticks; the tests only need the sprite to have moved.
constexpr std::chrono::milliseconds HoldTime{200};
// Long enough for a key release to reach the program (through Wine too), and for a timer that
// ran on after the focus left to show itself in the next screenshots.
constexpr std::chrono::milliseconds SettleTime{400};
// Long enough for a sprite still running to move a step or two between two screenshots.
constexpr std::chrono::milliseconds StillInterval{100};
// Time for a key release to reach the program and for a tick already under way to show.
constexpr std::chrono::milliseconds ReleaseTime{50};
// SDL drops a click that comes within 10 ms of its window getting the keyboard focus, taking it
// for the click that activated the window; the tests' clicks come well after that.
constexpr std::chrono::milliseconds FocusSettleTime{50};
// Time for a window manager to frame a new window and for the program to move it.
constexpr std::chrono::milliseconds FramingTime{500};

// --- The servers, compositors and children the fixture starts and stops ---------------------

// Xvfb and a window manager come up in well under a second; a loaded machine may take much
// longer.
constexpr std::chrono::milliseconds ServerStartTimeout{10000};
// weston's pixman renderer comes up in a fraction of a second; a loaded machine takes longer.
constexpr std::chrono::milliseconds WestonStartTimeout{15000};
// sway and cage come up in well under a second; kwin takes one or two, a loaded machine longer.
constexpr std::chrono::milliseconds CompositorStartTimeout{20000};
// A server or compositor asked to end (SIGTERM) before it is killed, and a child killed before
// it is given up on unreaped.
constexpr std::chrono::milliseconds StopTimeout{5000};
// A command to a running compositor (swaymsg).
constexpr std::chrono::milliseconds CompositorCommandTimeout{5000};
// A window the tests mapped or unmapped, until the server shows it so.
constexpr std::chrono::milliseconds MapTimeout{5000};
// Making the unprivileged account a compositor runs as.
constexpr std::chrono::milliseconds UseraddTimeout{30000};
// How often a wait for a child's end looks again: finer than PollInterval, since the ends the
// tests time (a signal's, a close's) are all waited for through it.
constexpr std::chrono::milliseconds ChildPollInterval{2};

// Asks `done` until it says true or `timeout` has passed, every PollInterval; whether it did.
// `done` is asked at least once, so a timeout of zero asks once.
template <typename Done>
bool PollUntil(std::chrono::milliseconds timeout, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(PollInterval);
  }
}

}  // namespace harness
