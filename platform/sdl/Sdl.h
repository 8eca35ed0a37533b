// The SDL backend's one way into SDL, with the oldest SDL it is written for.
#pragma once

#include <SDL3/SDL.h>

// The backend uses SDL 3.2's window properties, its framebuffer hint and its event names, and is
// built and tested against SDL 3.4 (the workarounds in QUIRKS.md were checked against 3.4.16):
// older releases crash at start under Wine at Windows 10 and carry faults that are not worked
// around any more.
#if !SDL_VERSION_ATLEAST(3, 4, 0)
#error "masked-sprite's SDL backend needs SDL 3.4 or later"
#endif
