// The colours the toolkit paints its own parts in, as the classic desktop draws them.
#pragma once

#include "platform/core/Image.h"

namespace platform {

// The face of buttons and dialogs: the back colour of the window and, unless set, of a panel.
constexpr Color ButtonFaceColor = Rgb(240, 240, 240);
// The border of the panel with the keyboard focus.
constexpr Color FocusColor = Rgb(0, 120, 215);

}  // namespace platform
