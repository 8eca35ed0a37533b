// How the program ends on SIGTERM and SIGINT whatever it waits for, and the error box that never
// outlives it.
#pragma once

#include <string>

#include "platform/sdl/Sdl.h"

namespace platform {

// Takes over SIGTERM and SIGINT once SDL has its own handlers (after SDL_INIT_EVENTS): the first
// signal still becomes SDL's quit event, and ends the program shortly after even where the
// event loop never comes to take it (a display round trip that gets no answer); a second
// signal meanwhile changes nothing, since one request to end often comes as two.
void CatchExitSignals();
// Turns a stack that runs out (a small `ulimit -s`: SDL's first call needs more than 16 KiB)
// into one line and the status of an error, instead of a silent SIGSEGV. Called before the
// first SDL call; any other fault is left to whoever handled it before.
void CatchStackOverflow();
// Writes `line` on stderr as the program started with it, also while the window system's
// libraries are quieted (QuietLibraries), unless a line was written before: the first error is
// the one that explains, and what follows from it (a connection that fails while the error box
// starts) adds no second line.
void WriteErrorLine(const std::string& line);
// Whether SIGTERM or SIGINT has arrived: waits that SDL's event loop cannot see stop at it.
bool ExitSignalArrived();
// Shows the error box on the display SDL has reached and waits for its OK; a signal meanwhile
// ends the program and the box with it, with the status of an error.
void ShowErrorBox(const std::string& message, SDL_Window* parent);

}  // namespace platform
