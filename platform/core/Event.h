// The window-system events a backend hands to the event loop.
#pragma once

#include <cstdint>

#include "platform/core/Geometry.h"

namespace platform {

enum class EventKind {
  KeyDown,      // KeyCode, Shift
  KeyUp,        // KeyCode, Shift
  MouseDown,    // Position, in window client pixels
  FocusLost,    // the window lost the keyboard focus to another window
  FocusGained,  // the window got the keyboard focus back; KeyCode VkTab when Tab brought it
                // from the controls around the window (Shift: Shift+Tab, from those after it)
  Exposed,      // the window's contents must be shown again
  Resized,      // NewSize, the client size in pixels
  Quit,         // the user closed the window
};

struct Event {
  EventKind Kind = EventKind::Quit;
  int16_t KeyCode = 0;
  int16_t Shift = 0;
  Point Position;
  Size NewSize;
};

}  // namespace platform
