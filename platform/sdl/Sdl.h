// The SDL backend's one way into SDL, with the oldest SDL it is written for.
#pragma once

#include <SDL3/SDL.h>

// The backend uses SDL 3.2's window properties, its framebuffer hint and its event names; the
// workarounds in QUIRKS.md were checked against 3.2.10.
#if !SDL_VERSION_ATLEAST(3, 2, 0)
#error "masked-sprite's SDL backend needs SDL 3.2 or later"
#endif
