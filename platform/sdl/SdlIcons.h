// The window's icons through SDL: square icons in every size the desktops show.
#pragma once

#include "platform/core/IconSet.h"
#include "platform/sdl/Sdl.h"

namespace platform {

// Gives the window `icons` (not empty), the largest as SDL's main image and the others as its
// alternates, so that no window manager or task bar squeezes or blurs one. An icon SDL cannot
// take is left out: a missing icon is no reason to stop.
void GiveIcons(SDL_Window* window, const IconSet& icons);

}  // namespace platform
