// SDL's events as the program's, by a function of the event and the window's geometry alone.
#pragma once

#include <optional>

#include "platform/core/DeviceGeometry.h"
#include "platform/core/Event.h"
#include "platform/sdl/Sdl.h"

namespace platform {

// The program's event for an SDL event, or none where the program takes none from it. Places
// and sizes are turned into frame pixels by `geometry`, the window's as it is when the event is
// taken.
std::optional<Event> TranslateEvent(const SDL_Event& e, const DeviceGeometry& geometry);

// Whether the event says that the window moved to a screen of another scale, or that the
// desktop's scale changed (the output's setting, the compositor's preferred scale).
bool MayChangeScale(const SDL_Event& e);

}  // namespace platform
