// The translation of SDL's keys and modifiers into virtual-key codes and shift states.
#pragma once

#include <cstdint>

namespace platform {

// The virtual-key code of an SDL key code (SDL_Keycode) pressed with the modifiers `sdlModifiers`
// (SDL_Keymod); keys without one give 0, which no handler takes for a key of its own. The keypad
// gives its digits while NumLock is on and its navigation keys (the arrows on 4, 8, 6 and 2)
// while it is off.
int16_t VirtualKeyOf(uint32_t sdlKey, uint16_t sdlModifiers);
// The shift state (ShiftMask, CtrlMask, AltMask) of SDL's modifier bits (SDL_Keymod).
int16_t ShiftStateOf(uint16_t sdlModifiers);

}  // namespace platform
