// A started Form1 on the headless backend, and the frame the floor should show.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ImageDifference.h"
#include "assets/Embedded.h"
#include "assets/Palette.h"
#include "platform/core/EventLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/picture/PictureDecoder.h"
#include "platform/core/RasterCopy.h"
#include "platform/core/SystemColors.h"
#include "scene/Form1.h"

namespace scene::testing_support {

constexpr platform::Color SpriteColor = assets::SpritePixel;
constexpr platform::Color PanelBackColor = platform::ButtonFaceColor;
// The floor's client area, as the scene lays it out.
constexpr int32_t FloorWidth =
    platform::TwipsToPixels(FloorPlace.Width, "the floor's width") - 2 * platform::BorderPixels;
constexpr int32_t FloorHeight =
    platform::TwipsToPixels(FloorPlace.Height, "the floor's height") - 2 * platform::BorderPixels;

// The floor as the sprite should leave it at (x, y), worked out from the pictures by painting
// the sprite colour wherever the sprite has it, independently of the raster copies.
inline platform::Image ExpectedFloor(int64_t x, int64_t y) {
  const platform::Image photo =
      platform::DecodePicture(assets::FloorJpg().Bytes, assets::FloorJpg().Name);
  const platform::Image sprite =
      platform::DecodePicture(assets::SpriteBmp().Bytes, assets::SpriteBmp().Name);
  platform::Image floor(FloorWidth, FloorHeight, PanelBackColor);
  floor.Draw(photo, {0, 0});
  for (int32_t j = 0; j < sprite.Height(); ++j) {
    for (int32_t i = 0; i < sprite.Width(); ++i) {
      const int64_t fx = x + i, fy = y + j;
      if (fx < 0 || fy < 0 || fx >= FloorWidth || fy >= FloorHeight) continue;
      if (sprite.At(i, j) == SpriteColor) {
        floor.Set(static_cast<int32_t>(fx), static_cast<int32_t>(fy), SpriteColor);
      }
    }
  }
  return floor;
}

// The smallest rectangle holding every pixel of the sprite colour in `picture`.
inline platform::Rect SpriteColorBounds(const platform::Image& picture) {
  platform::Rect bounds;
  for (int32_t y = 0; y < picture.Height(); ++y) {
    for (int32_t x = 0; x < picture.Width(); ++x) {
      if (picture.At(x, y) == SpriteColor) bounds = platform::Union(bounds, {x, y, 1, 1});
    }
  }
  return bounds;
}

// Where two images differ first, for failure messages.
using ::testing_support::FirstDifference;

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Loop.Start()) << Backend.Errors().front(); }

  const platform::Image& Floor() const { return Form->PictureFloor.Hdc().Pixels(); }

  // The client area as the window shows it with the sprite at (x, y) and the focus where this
  // window has it: what a real window on the screen should show.
  platform::Image ExpectedFrame(int32_t x, int32_t y) {
    Form->PosX = scene::NumericVariant(static_cast<int16_t>(x));
    Form->PosY = static_cast<int16_t>(y);
    Form->DrawSprite();
    return Form->Frame();
  }

  // The floor restored in full from the photograph, with both copies made in full by the plain
  // raster copy. One image is reused, so that tests comparing every frame allocate nothing.
  const platform::Image& FullRestore(int32_t x, int32_t y) {
    Reference = Form->PictureFloor.Hdc().Base();
    const platform::Image& mask = Form->PictureMirror.Hdc().Pixels();
    const platform::Image& sprite = Form->PictureMain.Hdc().Pixels();
    platform::RasterCopy(Reference, {x, y}, mask, mask.Bounds(), platform::RasterOp::And);
    platform::RasterCopy(Reference, {x, y}, sprite, sprite.Bounds(), platform::RasterOp::Or);
    return Reference;
  }

  platform::HeadlessBackend Backend;
  std::unique_ptr<Form1> Form = std::make_unique<Form1>();
  platform::EventLoop Loop{*Form, Backend};
  platform::Image Reference;
};

}  // namespace scene::testing_support
