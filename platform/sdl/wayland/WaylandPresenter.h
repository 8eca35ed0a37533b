// Drawing into a Wayland window through shared-memory buffers of our own.
#pragma once

#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/wayland/WaylandGlobals.h"

namespace platform {

// A presenter that hands the compositor our own pixels in wl_shm buffers, the size of the
// window's pixels, with only the changed areas redrawn and damaged; `globals` (their wl_shm and
// queue) must outlive it.
PresenterResult MakeWaylandPresenter(SDL_Window* window, const WaylandGlobals& globals);

}  // namespace platform
