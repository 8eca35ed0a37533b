// Drawing into a Wayland window through shared-memory buffers; only the SDL backend uses this.
#pragma once

#include <memory>

#include "platform/sdl/SdlPresenter.h"

struct wl_display;
struct wl_surface;

namespace platform {

// A presenter that hands the compositor our own pixels in wl_shm buffers, the size of the
// window's drawable, with only the changed areas redrawn and damaged.
std::unique_ptr<SdlPresenter> MakeWaylandPresenter(SDL_Window* window, wl_display* display,
                                                   wl_surface* surface);

}  // namespace platform
