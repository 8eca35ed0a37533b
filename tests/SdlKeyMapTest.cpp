// SDL's keys reach the panels as virtual-key codes; only the arrows become the arrow codes.
#include "platform/SdlKeyMap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Keys.h"

namespace platform {
namespace {

TEST(SdlKeyMap, TranslatesKeysToVirtualKeyCodes) {
  struct Case {
    SDL_Keycode Sdl;
    int16_t Expected;
  };
  const Case cases[] = {
      {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},    {SDLK_DOWN, 40},
      {SDLK_a, 65},        {SDLK_z, 90},        {SDLK_0, 48},        {SDLK_9, 57},
      {SDLK_F1, 112},      {SDLK_F12, 123},     {SDLK_KP_0, 96},     {SDLK_KP_9, 105},
      {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},    {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},     {SDLK_RALT, 18},     {SDLK_TAB, 9},       {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27},   {SDLK_SPACE, 32},    {SDLK_HOME, 36},
      {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},      {SDLK_DELETE, 46},
      {SDLK_INSERT, 45},   {SDLK_BACKSPACE, 8}, {SDLK_CAPSLOCK, 20}, {SDLK_UNKNOWN, 0},
      {SDLK_MENU, 0},      {SDLK_F13, 0},       {SDLK_KP_4, 100},    {SDLK_KP_8, 104},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOf(c.Sdl), c.Expected) << "SDL key " << SDL_GetKeyName(c.Sdl);
  }
}

TEST(SdlKeyMap, NoOtherKeyBecomesAnArrow) {
  // Every SDL key code in the printable range and every scancode-based one.
  for (int32_t key = 0; key < 0x200; ++key) {
    const int16_t vk = VirtualKeyOf(key);
    EXPECT_TRUE(vk < VkLeft || vk > VkDown) << "SDL key " << key << " gave " << vk;
  }
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const SDL_Keycode key = SDL_SCANCODE_TO_KEYCODE(scancode);
    const bool arrow = key == SDLK_LEFT || key == SDLK_UP || key == SDLK_RIGHT || key == SDLK_DOWN;
    const int16_t vk = VirtualKeyOf(key);
    if (!arrow) {
      EXPECT_TRUE(vk < VkLeft || vk > VkDown) << "scancode " << scancode << " gave " << vk;
    }
  }
}

TEST(SdlKeyMap, TranslatesModifiersToTheShiftState) {
  struct Case {
    uint16_t Mod;
    int16_t Expected;
  };
  for (const Case& c :
       {Case{KMOD_NONE, 0}, Case{KMOD_LSHIFT, 1}, Case{KMOD_RSHIFT, 1}, Case{KMOD_LCTRL, 2},
        Case{KMOD_RCTRL, 2}, Case{KMOD_LALT, 4}, Case{KMOD_RALT, 4},
        Case{KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT, 7}, Case{KMOD_NUM | KMOD_CAPS, 0},
        Case{KMOD_CAPS | KMOD_LSHIFT, 1}, Case{KMOD_GUI, 0}}) {
    EXPECT_EQ(ShiftStateOf(c.Mod), c.Expected) << "modifiers 0x" << std::hex << c.Mod;
  }
}

}  // namespace
}  // namespace platform
