// Where the SDL backend puts its window: centred on its screen's usable area, the title bar on it.
#include "platform/sdl/SdlPlacement.h"

#include <algorithm>
#include <limits>

#include "platform/sdl/SdlQuirk.h"

namespace platform {

namespace {

// A usable area past what any window at any scale needs, where none is known: the scale is
// then the desktop's.
constexpr int32_t Unbounded = std::numeric_limits<int>::max() / 64;

}  // namespace

Borders BordersOf(SDL_Window* window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right)) return {};
  return {top, left, bottom, right};
}

std::optional<Rect> UsableAreaOf(SDL_Window* window) {
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
  SDL_Rect usable{};
  if (display == 0 || !SDL_GetDisplayUsableBounds(display, &usable)) return std::nullopt;
  return Rect{usable.x, usable.y, usable.w, usable.h};
}

Size RoomLeft(const std::optional<Rect>& usable, const Borders& frame) {
  const Size room = usable ? Size{usable->Width, usable->Height} : Size{Unbounded, Unbounded};
  return {room.Width - frame.Left - frame.Right, room.Height - frame.Top - frame.Bottom};
}

Point CentredPlace(const Rect& usable, const Borders& frame, Size window) {
  return {usable.X + frame.Left +
              std::max(0, (usable.Width - (window.Width + frame.Left + frame.Right)) / 2),
          usable.Y + frame.Top +
              std::max(0, (usable.Height - (window.Height + frame.Top + frame.Bottom)) / 2)};
}

void PlaceWindow(SDL_Window* window, Size made, Framed framed) {
  const std::optional<Rect> usable = UsableAreaOf(window);
  if (!usable) return;
  const Borders frame = BordersOf(window);
  // Quirk 13: a window larger than the screen is placed only once its frame is known. SDL
  // moves it where it was placed before, less the frame, when it shows it, and openbox then
  // drops the move that brings the title bar back on the screen.
  if (framed == Framed::NotYet && (made.Width > usable->Width || made.Height > usable->Height) &&
      SdlQuirkApplies(Sdl3_4_16)) {
    return;
  }
  const Point at = CentredPlace(*usable, frame, made);
  int nowX = 0, nowY = 0;
  SDL_GetWindowPosition(window, &nowX, &nowY);
  if (nowX != at.X || nowY != at.Y) SDL_SetWindowPosition(window, at.X, at.Y);
}

}  // namespace platform
