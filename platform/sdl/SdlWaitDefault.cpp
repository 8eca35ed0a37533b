// How the SDL backend waits for SDL's next event where SDL itself sleeps until one comes.
#include "platform/sdl/SdlWait.h"

namespace platform {

int WaitSdlEventTimeout(SDL_Event* event, int timeoutMs) {
  return SDL_WaitEventTimeout(event, timeoutMs);
}

}  // namespace platform
