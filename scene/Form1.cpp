// The program's one window: the floor with the sprite over it, and the sprite and its mask below.
#include "scene/Form1.h"

#include <array>
#include <limits>
#include <optional>

#include "assets/Embedded.h"
#include "platform/core/DrawingSurface.h"
#include "platform/core/Keys.h"
#include "platform/picture/PictureDecoder.h"
#include "scene/WindowIcons.h"

namespace scene {

namespace {

platform::Image Decode(const assets::EmbeddedFile& file) {
  return platform::DecodePicture(file.Bytes, file.Name);
}

void Place(platform::PicturePanel& panel, const TwipsPlace& place) {
  panel.Move(place.Left, place.Top, place.Width, place.Height);
}

}  // namespace

Form1::Form1() : Window("Form1", ClientWidthTwips, ClientHeightTwips) {
  Place(PictureFloor, FloorPlace);
  PictureFloor.SetTabIndex(0);
  PictureFloor.SetPicture(Decode(assets::FloorJpg()));

  Place(PictureMain, SpritePlace);
  PictureMain.SetTabIndex(1);
  PictureMain.SetAutoSize(true);
  PictureMain.SetPicture(Decode(assets::SpriteBmp()));

  Place(PictureMirror, MaskPlace);
  PictureMirror.SetTabIndex(2);
  PictureMirror.SetAutoSize(true);
  PictureMirror.SetPicture(Decode(assets::MaskBmp()));

  // Stacking order, front first: the mask panel covers the sprite panel where they overlap.
  AddPanel(PictureFloor);
  AddPanel(PictureMirror);
  AddPanel(PictureMain);
  for (platform::Timer* timer : {&Timer37, &Timer38, &Timer39, &Timer40}) AddTimer(*timer);
  SetIcon(WindowIcons());

  Load = [this] { Form_Load(); };
  PictureFloor.KeyDown = [this](int16_t& code, int16_t shift) {
    PictureFloor_KeyDown(code, shift);
  };
  PictureFloor.KeyUp = [this](int16_t& code, int16_t shift) { PictureFloor_KeyUp(code, shift); };
  PictureFloor.LostFocus = [this] { PictureFloor_LostFocus(); };
  Timer37.Tick = [this] { Timer37_Timer(); };
  Timer38.Tick = [this] { Timer38_Timer(); };
  Timer39.Tick = [this] { Timer39_Timer(); };
  Timer40.Tick = [this] { Timer40_Timer(); };
}

void Form1::Form_Load() {
  PictureFloor.SetAutoRedraw(true);
  PictureMain.SetAutoRedraw(true);
  PictureMirror.SetAutoRedraw(true);
  PosX = StartX;
  PosY = StartY;
  DrawSprite();
}

void Form1::DrawSprite() {
  PictureFloor.Cls();
  // The copies take the source pictures' own size: AND with the mask blackens the floor under
  // the sprite, OR with the sprite then paints it, and the black surround changes nothing.
  const platform::Image& mask = PictureMirror.Picture();
  const platform::Image& sprite = PictureMain.Picture();
  platform::BitBlt(PictureFloor.Hdc(), PosX.ToInt32(), int32_t{PosY}, mask.Width(), mask.Height(),
                   PictureMirror.Hdc(), 0, 0, platform::SRCAND);
  platform::BitBlt(PictureFloor.Hdc(), PosX.ToInt32(), int32_t{PosY}, sprite.Width(),
                   sprite.Height(), PictureMain.Hdc(), 0, 0, platform::SRCPAINT);
  PictureFloor.Refresh();
}

platform::Timer* Form1::TimerOfKey(int16_t keyCode) {
  // In the order of the movement keys in platform::ProgramKeys.
  const std::array<platform::Timer*, 4> movers{&Timer37, &Timer38, &Timer39, &Timer40};
  const std::optional<size_t> index = platform::MoveKeyIndex(keyCode);
  return index && *index < movers.size() ? movers[*index] : nullptr;
}

void Form1::PictureFloor_KeyDown(int16_t& KeyCode, int16_t /*Shift*/) {
  if (platform::Timer* timer = TimerOfKey(KeyCode)) timer->SetEnabled(true);
}

void Form1::PictureFloor_KeyUp(int16_t& KeyCode, int16_t /*Shift*/) {
  if (platform::Timer* timer = TimerOfKey(KeyCode)) timer->SetEnabled(false);
}

void Form1::PictureFloor_LostFocus() {
  // A key released while the floor does not have the focus never reaches it, so every
  // direction stops here; otherwise the sprite would run on with no key held.
  for (platform::Timer* timer : Timers()) timer->SetEnabled(false);
}

void Form1::Timer37_Timer() {
  StepX(-StepPixels);
}
void Form1::Timer38_Timer() {
  StepY(-StepPixels);
}
void Form1::Timer39_Timer() {
  StepX(StepPixels);
}
void Form1::Timer40_Timer() {
  StepY(StepPixels);
}

void Form1::StepX(int16_t delta) {
  // A step that would leave the range the redraw can place the sprite in is not taken.
  const NumericVariant next = PosX + delta;
  if (next.FitsInt32()) PosX = next;
  DrawSprite();
}

void Form1::StepY(int16_t delta) {
  // A step past the 16-bit range is not taken; the sprite stays on its 10-pixel grid.
  const int32_t next = int32_t{PosY} + delta;
  if (next >= std::numeric_limits<int16_t>::min() && next <= std::numeric_limits<int16_t>::max()) {
    PosY = static_cast<int16_t>(next);
  }
  DrawSprite();
}

}  // namespace scene
