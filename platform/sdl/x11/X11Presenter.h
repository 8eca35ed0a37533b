// Drawing into an X11 window with XPutImage, straight from the composed frame where it can.
#pragma once

#include "platform/sdl/SdlPresenter.h"

namespace platform {

// For true- and direct-colour visuals. Where the visual's pixels are the frame's own (32 bits,
// 0x00RRGGBB) and each frame pixel is one device pixel, the frame goes to the server as it lies,
// so the program keeps no second copy of it, as SDL's framebuffer would be; otherwise the
// pixels are packed into a buffer of the window's size first.
PresenterResult MakeX11Presenter(SDL_Window* window);

}  // namespace platform
