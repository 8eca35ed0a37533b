// How the SDL backend waits for SDL's next event; the browser has a way of its own.
#pragma once

#include <SDL.h>

namespace platform {

// As SDL_WaitEventTimeout: takes the next event into `event` and returns 1, or returns 0 once
// `timeoutMs` milliseconds passed without one (a negative timeout waits for ever).
int WaitSdlEventTimeout(SDL_Event* event, int timeoutMs);

}  // namespace platform
