// Where the SDL backend puts its window: centred on its screen's usable area, the title bar on it.
#pragma once

#include <optional>

#include "platform/core/Geometry.h"
#include "platform/sdl/Sdl.h"

namespace platform {

// Whether a window manager has framed the window yet (it does once the window is shown).
enum class Framed { NotYet, Yes };

// The frame a window manager adds around the client area, in window units.
struct Borders {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Bottom = 0;
  int32_t Right = 0;
};

// The window's frame as SDL knows it; none before a window manager framed it.
Borders BordersOf(SDL_Window* window);
// The usable area of the window's screen (less panels and docks), in window units, where SDL
// knows it.
std::optional<Rect> UsableAreaOf(SDL_Window* window);

// The room a client area has inside `usable` (or, where none is known, as much as any scale
// needs) less the window's frame, which keeps its size whatever our scale.
Size RoomLeft(const std::optional<Rect>& usable, const Borders& frame);

// The top-left corner of the client area of a window of `window` window units framed by
// `frame`: the framed window centred in `usable` where it fits, and where it does not, its
// top-left corner, and so its title bar, on the screen.
Point CentredPlace(const Rect& usable, const Borders& frame, Size window);

// Moves the window, of `made` window units as the program made it, to its CentredPlace.
void PlaceWindow(SDL_Window* window, Size made, Framed framed);

}  // namespace platform
