// SDL's keys reach the panels as virtual-key codes; only the arrows (and the keypad's arrows
// while NumLock is off) become the arrow codes.
#include "platform/sdl/SdlKeyMap.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Keys.h"

namespace platform {
namespace {

// A key added to the program's keys needs an SDL key that gives it, else the desktop could never
// send it: each is looked for among the keys of SDL's default layout, unmodified.
TEST(SdlKeyMap, GivesEveryKeyTheProgramTakes) {
  for (const ProgramKey& wanted : ProgramKeys) {
    bool found = false;
    for (int scancode = 0; scancode < SDL_SCANCODE_COUNT && !found; ++scancode) {
      const SDL_Keycode key =
          SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode), SDL_KMOD_NONE, false);
      found = key != SDLK_UNKNOWN && VirtualKeyOf(key, SDL_KMOD_NONE) == wanted.Code;
    }
    EXPECT_TRUE(found) << "no SDL key gives the virtual key " << wanted.Code;
  }
}

// Checks VirtualKeyOf, which turns an SDL key and its modifier bits into a virtual-key code, and
// ShiftStateOf, which turns the bits alone into a shift mask. Tables pin single keys with NumLock
// off and on, then a sweep over key codes makes sure that no unlisted key lands in the arrow
// range, 37 to 40.
TEST(SdlKeyMap, TranslatesKeysToVirtualKeyCodes) {
  struct Case {
    SDL_Keycode Sdl;
    int16_t Expected;
  };
  // The expected codes are literal numbers, so a changed constant in Keys.h cannot alter them.
  // Left and right Shift, Ctrl and Alt share one code each, and a key without a translation, such
  // as F13, gives 0.
  const Case cases[] = {
      {SDLK_LEFT, 37},
      {SDLK_UP, 38},
      {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},
      {SDLK_A, 65},
      {SDLK_Z, 90},
      {SDLK_0, 48},
      {SDLK_9, 57},
      {SDLK_F1, 112},
      {SDLK_F12, 123},
      {SDLK_LSHIFT, 16},
      {SDLK_RSHIFT, 16},
      {SDLK_LCTRL, 17},
      {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},
      {SDLK_RALT, 18},
      {SDLK_TAB, 9},
      {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13},
      {SDLK_ESCAPE, 27},
      {SDLK_SPACE, 32},
      {SDLK_HOME, 36},
      {SDLK_PAGEUP, 33},
      {SDLK_PAGEDOWN, 34},
      {SDLK_END, 35},
      {SDLK_DELETE, 46},
      {SDLK_INSERT, 45},
      {SDLK_BACKSPACE, 8},
      {SDLK_CAPSLOCK, 20},
      {SDLK_UNKNOWN, 0},
      {SDLK_MENU, 0},
      {SDLK_F13, 0},
      {SDLK_KP_PLUS, 107},
      {SDLK_KP_MINUS, 109},
      {SDLK_KP_MULTIPLY, 106},
      {SDLK_KP_DIVIDE, 111},
  };
  for (const Case& c : cases) {
    // NumLock must make no difference to these keys, the keypad's operators and Enter included.
    for (const uint16_t mod : {SDL_KMOD_NONE, SDL_KMOD_NUM}) {
      EXPECT_EQ(VirtualKeyOf(c.Sdl, mod), c.Expected)
          << "SDL key " << SDL_GetKeyName(c.Sdl) << " with modifiers 0x" << std::hex << mod;
    }
  }
}

TEST(SdlKeyMap, KeypadFollowsNumLock) {
  struct Case {
    SDL_Keycode Sdl;
    int16_t NumLockOff;
    int16_t NumLockOn;
  };
  const Case cases[] = {
      {SDLK_KP_4, VkLeft, 100},  {SDLK_KP_8, VkUp, 104},          {SDLK_KP_6, VkRight, 102},
      {SDLK_KP_2, VkDown, 98},   {SDLK_KP_7, VkHome, 103},        {SDLK_KP_1, VkEnd, 97},
      {SDLK_KP_9, VkPrior, 105}, {SDLK_KP_3, VkNext, 99},         {SDLK_KP_0, VkInsert, 96},
      {SDLK_KP_5, VkClear, 101}, {SDLK_KP_PERIOD, VkDelete, 110},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOf(c.Sdl, SDL_KMOD_NONE), c.NumLockOff) << SDL_GetKeyName(c.Sdl) << ", off";
    // Shift must not switch the keypad: SDLK_KP_4 stays VkLeft, and only the NUM bit makes it 100.
    EXPECT_EQ(VirtualKeyOf(c.Sdl, SDL_KMOD_LSHIFT), c.NumLockOff)
        << SDL_GetKeyName(c.Sdl) << ", off";
    EXPECT_EQ(VirtualKeyOf(c.Sdl, SDL_KMOD_NUM), c.NumLockOn) << SDL_GetKeyName(c.Sdl) << ", on";
    EXPECT_EQ(VirtualKeyOf(c.Sdl, SDL_KMOD_NUM | SDL_KMOD_LCTRL), c.NumLockOn)
        << SDL_GetKeyName(c.Sdl) << ", on";
  }
}

TEST(SdlKeyMap, NoOtherKeyBecomesAnArrow) {
  auto isArrowKey = [](SDL_Keycode key, bool numLock) {
    if (key == SDLK_LEFT || key == SDLK_UP || key == SDLK_RIGHT || key == SDLK_DOWN) return true;
    // With NumLock on, keypad 4, 8, 6 and 2 are digits and lose their exemption.
    return !numLock &&
           (key == SDLK_KP_4 || key == SDLK_KP_8 || key == SDLK_KP_6 || key == SDLK_KP_2);
  };
  for (const bool numLock : {false, true}) {
    const uint16_t mod = numLock ? SDL_KMOD_NUM : SDL_KMOD_NONE;
    // Every SDL key code in the printable range and every scancode-based one.
    for (uint32_t key = 0; key < 0x200; ++key) {
      // Printable SDL codes are character values, and %, &, ' and ( are 37 to 40, so passing them
      // through unchanged would make them arrows. The real arrow keys need no exemption here, as
      // their scancode-based codes lie far above 0x200.
      const int16_t vk = VirtualKeyOf(key, mod);
      EXPECT_TRUE(vk < VkLeft || vk > VkDown) << "SDL key " << key << " gave " << vk;
    }
    for (int scancode = 0; scancode < SDL_SCANCODE_COUNT; ++scancode) {
      const SDL_Keycode key = SDL_SCANCODE_TO_KEYCODE(static_cast<SDL_Scancode>(scancode));
      const int16_t vk = VirtualKeyOf(key, mod);
      if (!isArrowKey(key, numLock)) {
        EXPECT_TRUE(vk < VkLeft || vk > VkDown) << "scancode " << scancode << " gave " << vk
                                                << (numLock ? " with" : " without") << " NumLock";
      }
    }
  }
}

// Left and right keys set the same bit, and the bits add up: left Shift, right Ctrl and left Alt
// give 1 + 2 + 4 = 7. The lock keys and the GUI key add nothing.
TEST(SdlKeyMap, TranslatesModifiersToTheShiftState) {
  struct Case {
    uint16_t Mod;
    int16_t Expected;
  };
  for (const Case& c :
       {Case{SDL_KMOD_NONE, 0}, Case{SDL_KMOD_LSHIFT, 1}, Case{SDL_KMOD_RSHIFT, 1},
        Case{SDL_KMOD_LCTRL, 2}, Case{SDL_KMOD_RCTRL, 2}, Case{SDL_KMOD_LALT, 4},
        Case{SDL_KMOD_RALT, 4}, Case{SDL_KMOD_LSHIFT | SDL_KMOD_RCTRL | SDL_KMOD_LALT, 7},
        Case{SDL_KMOD_NUM | SDL_KMOD_CAPS, 0}, Case{SDL_KMOD_CAPS | SDL_KMOD_LSHIFT, 1},
        Case{SDL_KMOD_GUI, 0}}) {
    EXPECT_EQ(ShiftStateOf(c.Mod), c.Expected) << "modifiers 0x" << std::hex << c.Mod;
  }
}

}  // namespace
}  // namespace platform
