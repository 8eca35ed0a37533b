// Whether a workaround of a fault of SDL applies to the SDL the program runs on.
#pragma once

#include "platform/sdl/Sdl.h"

namespace platform {

// The last SDL release the faults in QUIRKS.md were seen in, one per release checked.
inline constexpr int Sdl3_4_16 = SDL_VERSIONNUM(3, 4, 16);

// True while the SDL the program runs on is at most `lastSeen`, the last release the fault was
// seen in. A newer SDL runs without the workaround, so that the workaround's test shows whether
// the fault is still there rather than the workaround hiding it.
inline bool SdlQuirkApplies(int lastSeen) {
  return SDL_GetVersion() <= lastSeen;
}

}  // namespace platform
