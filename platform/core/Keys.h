// Virtual-key codes and shift-state bits, as key events carry them to the panels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// The classic Windows virtual-key codes; the handlers compare against these numbers.
constexpr int16_t VkBack = 8;
constexpr int16_t VkTab = 9;
constexpr int16_t VkClear = 12;  // keypad 5 with NumLock off
constexpr int16_t VkReturn = 13;
constexpr int16_t VkShift = 16;
constexpr int16_t VkControl = 17;
constexpr int16_t VkMenu = 18;  // Alt
constexpr int16_t VkPause = 19;
constexpr int16_t VkCapital = 20;
constexpr int16_t VkEscape = 27;
constexpr int16_t VkSpace = 32;
constexpr int16_t VkPrior = 33;  // Page Up
constexpr int16_t VkNext = 34;   // Page Down
constexpr int16_t VkEnd = 35;
constexpr int16_t VkHome = 36;
constexpr int16_t VkLeft = 37;
constexpr int16_t VkUp = 38;
constexpr int16_t VkRight = 39;
constexpr int16_t VkDown = 40;
constexpr int16_t VkInsert = 45;
constexpr int16_t VkDelete = 46;
constexpr int16_t Vk0 = 48;        // '0' to '9' are 48 to 57
constexpr int16_t VkA = 65;        // 'A' to 'Z' are 65 to 90
constexpr int16_t VkNumpad0 = 96;  // keypad 0 to 9 with NumLock on are 96 to 105
constexpr int16_t VkMultiply = 106;
constexpr int16_t VkAdd = 107;
constexpr int16_t VkSubtract = 109;
constexpr int16_t VkDecimal = 110;
constexpr int16_t VkDivide = 111;
constexpr int16_t VkF1 = 112;  // F1 to F12 are 112 to 123
constexpr int16_t VkNumLock = 144;
constexpr int16_t VkScroll = 145;

// The keys the program's panels take, each added here only: the arrows move the floor's drawing
// (in this order, which the scene's movement timers follow) and Tab moves the focus. The browser
// passes exactly these on to the program; the desktop's key map gives each of them (a test
// says so).
enum class KeyUse { Move, Focus };
struct ProgramKey {
  int16_t Code;
  KeyUse Use;
};
constexpr std::array<ProgramKey, 5> ProgramKeys{{
    {VkLeft, KeyUse::Move},
    {VkUp, KeyUse::Move},
    {VkRight, KeyUse::Move},
    {VkDown, KeyUse::Move},
    {VkTab, KeyUse::Focus},
}};

// Whether `code` is one of ProgramKeys (any integer, as other keyboards' events carry it).
constexpr bool IsProgramKey(long long code) {
  for (const ProgramKey& key : ProgramKeys)
    if (key.Code == code) return true;
  return false;
}

// The place of `code` among the movement keys of ProgramKeys, if it is one.
constexpr std::optional<size_t> MoveKeyIndex(int16_t code) {
  size_t index = 0;
  for (const ProgramKey& key : ProgramKeys) {
    if (key.Use != KeyUse::Move) continue;
    if (key.Code == code) return index;
    ++index;
  }
  return std::nullopt;
}

// Shift-state bits of a key event.
constexpr int16_t ShiftMask = 1;
constexpr int16_t CtrlMask = 2;
constexpr int16_t AltMask = 4;

}  // namespace platform
