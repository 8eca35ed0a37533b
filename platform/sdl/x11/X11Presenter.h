// Drawing into an X11 window with XPutImage, in any true- or direct-colour visual.
#pragma once

#include "platform/sdl/SdlPresenter.h"

namespace platform {

// For the visuals SDL's framebuffer has no pixel format for (a 10-bit or a 3-3-2 screen).
PresenterResult MakeX11Presenter(SDL_Window* window);

}  // namespace platform
