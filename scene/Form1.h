// The program's one window: the floor with the sprite over it, and the sprite and its mask below.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/PicturePanel.h"
#include "platform/core/Timer.h"
#include "platform/core/Window.h"
#include "scene/NumericVariant.h"

namespace scene {

constexpr int16_t StepPixels = 10;
constexpr std::chrono::milliseconds TickInterval{10};
constexpr int16_t StartX = 100;
constexpr int16_t StartY = 100;

// The layout as designed, in twips: the window's client area and each panel's place in it.
struct TwipsPlace {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};
constexpr int32_t ClientWidthTwips = 7980;
constexpr int32_t ClientHeightTwips = 7665;
constexpr TwipsPlace FloorPlace{120, 120, 7695, 5655};
// The sprite and mask panels size themselves to their pictures, which these sizes match.
constexpr TwipsPlace SpritePlace{120, 5880, 1935, 1755};
constexpr TwipsPlace MaskPlace{1800, 5880, 1935, 1755};

class Form1 : public platform::Window {
 public:
  // Lays out the controls and decodes the pictures; throws platform::PictureError.
  Form1();

  platform::PicturePanel PictureFloor{"PictureFloor"};
  platform::PicturePanel PictureMain{"PictureMain"};
  platform::PicturePanel PictureMirror{"PictureMirror"};
  platform::Timer Timer37{TickInterval};  // Left
  platform::Timer Timer38{TickInterval};  // Up
  platform::Timer Timer39{TickInterval};  // Right
  platform::Timer Timer40{TickInterval};  // Down

  // The sprite's top-left corner in the floor's persistent image.
  NumericVariant PosX;
  int16_t PosY = 0;

  void Form_Load();
  // Rebuilds the floor as the photograph with the sprite masked onto it, and shows it.
  void DrawSprite();

  void PictureFloor_KeyDown(int16_t& KeyCode, int16_t Shift);
  void PictureFloor_KeyUp(int16_t& KeyCode, int16_t Shift);
  void PictureFloor_LostFocus();
  void Timer37_Timer();
  void Timer38_Timer();
  void Timer39_Timer();
  void Timer40_Timer();

 private:
  // The repeat timer of an arrow key's code, or none for any other key.
  platform::Timer* TimerOfKey(int16_t keyCode);
  void StepX(int16_t delta);
  void StepY(int16_t delta);
};

}  // namespace scene
