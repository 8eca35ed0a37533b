// The one place where SDL's keys and modifiers become virtual-key codes and shift states.
#include "platform/sdl/SdlKeyMap.h"

#include "platform/core/Keys.h"
#include "platform/sdl/SdlQuirk.h"

namespace platform {

namespace {

// Quirk 11: SDL reports the keypad's keys as its digits whatever NumLock says (unless told to
// hide the keypad, which loses the keypad's own codes); with NumLock off they are the
// navigation keys printed under the digits.
int16_t KeypadKeyOf(uint32_t key, bool numLock) {
  if (numLock) {
    // SDL numbers the keypad keys 1 to 9 in a row and puts 0 after 9, so the offset counts from 1
    // and zero needs its own test. SDLK_KP_3 is 2 past SDLK_KP_1 and gives VkNumpad0 + 1 + 2.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
      return static_cast<int16_t>(VkNumpad0 + 1 + (key - SDLK_KP_1));
    }
    if (key == SDLK_KP_0) return VkNumpad0;
    if (key == SDLK_KP_PERIOD) return VkDecimal;
    return 0;
  }
  switch (key) {
    case SDLK_KP_1:
      return VkEnd;
    case SDLK_KP_2:
      return VkDown;
    case SDLK_KP_3:
      return VkNext;
    case SDLK_KP_4:
      return VkLeft;
    case SDLK_KP_5:
      return VkClear;
    case SDLK_KP_6:
      return VkRight;
    case SDLK_KP_7:
      return VkHome;
    case SDLK_KP_8:
      return VkUp;
    case SDLK_KP_9:
      return VkPrior;
    case SDLK_KP_0:
      return VkInsert;
    case SDLK_KP_PERIOD:
      return VkDelete;
    default:
      return 0;
  }
}

}  // namespace

int16_t VirtualKeyOf(uint32_t key, uint16_t modifiers) {
  if ((key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD) {
    return KeypadKeyOf(key, (modifiers & SDL_KMOD_NUM) != 0 || !SdlQuirkApplies(Sdl3_4_16));
  }
  if (key >= SDLK_A && key <= SDLK_Z) return static_cast<int16_t>(VkA + (key - SDLK_A));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int16_t>(Vk0 + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<int16_t>(VkF1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_LEFT:
      return VkLeft;
    case SDLK_UP:
      return VkUp;
    case SDLK_RIGHT:
      return VkRight;
    case SDLK_DOWN:
      return VkDown;
    case SDLK_BACKSPACE:
      return VkBack;
    case SDLK_TAB:
      return VkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VkControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return VkMenu;
    case SDLK_PAUSE:
      return VkPause;
    case SDLK_CAPSLOCK:
      return VkCapital;
    case SDLK_ESCAPE:
      return VkEscape;
    case SDLK_SPACE:
      return VkSpace;
    case SDLK_PAGEUP:
      return VkPrior;
    case SDLK_PAGEDOWN:
      return VkNext;
    case SDLK_END:
      return VkEnd;
    case SDLK_HOME:
      return VkHome;
    case SDLK_INSERT:
      return VkInsert;
    case SDLK_DELETE:
      return VkDelete;
    case SDLK_KP_MULTIPLY:
      return VkMultiply;
    case SDLK_KP_PLUS:
      return VkAdd;
    case SDLK_KP_MINUS:
      return VkSubtract;
    case SDLK_KP_DIVIDE:
      return VkDivide;
    case SDLK_NUMLOCKCLEAR:
      return VkNumLock;
    case SDLK_SCROLLLOCK:
      return VkScroll;
    default:
      return 0;
  }
}

int16_t ShiftStateOf(uint16_t mod) {
  int16_t shift = 0;
  // Each SDL_KMOD mask joins the left and right key's bits, so either side sets the flag, and both
  // together set it once.
  if (mod & SDL_KMOD_SHIFT) shift |= ShiftMask;
  if (mod & SDL_KMOD_CTRL) shift |= CtrlMask;
  if (mod & SDL_KMOD_ALT) shift |= AltMask;
  return shift;
}

}  // namespace platform
