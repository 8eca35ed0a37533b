// SDL's events as the program's, by a function of the event and the window's geometry alone.
#include "platform/sdl/SdlEvents.h"

#include "platform/sdl/SdlKeyMap.h"

namespace platform {

std::optional<Event> TranslateEvent(const SDL_Event& e, const DeviceGeometry& geometry) {
  switch (e.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return Event{.Kind = EventKind::Quit};
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      return Event{.Kind = e.type == SDL_EVENT_KEY_DOWN ? EventKind::KeyDown : EventKind::KeyUp,
                   .KeyCode = VirtualKeyOf(e.key.key, e.key.mod),
                   .Shift = ShiftStateOf(e.key.mod)};
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      // SDL gives the position in window units; on Wayland those are logical, a fractional
      // number of device pixels each.
      return Event{.Kind = EventKind::MouseDown,
                   .Position = geometry.FramePointOf(e.button.x, e.button.y)};
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      return Event{.Kind = EventKind::FocusLost};
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      return Event{.Kind = EventKind::FocusGained};
    case SDL_EVENT_WINDOW_EXPOSED:
    case SDL_EVENT_WINDOW_RESTORED:
    // The same window in other pixels (moved to an output of another scale): drawn anew.
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      return Event{.Kind = EventKind::Exposed};
    case SDL_EVENT_WINDOW_RESIZED:
      // A window that is no whole number of blocks shows the part of the last one.
      return Event{.Kind = EventKind::Resized, .NewSize = geometry.Blocks()};
    default:
      return std::nullopt;
  }
}

bool MayChangeScale(const SDL_Event& e) {
  return e.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED ||
         e.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED ||
         e.type == SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED ||
         e.type == SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED;
}

}  // namespace platform
