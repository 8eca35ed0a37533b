// Paints the sprite, its mask and the square icon made of the two.
#pragma once

#include "platform/core/Image.h"
#include "tools/encoders/RgbImage.h"

namespace tools {

// The sprite and mask pictures are 125 x 113 pixels.
constexpr int SpriteWidth = 125;
constexpr int SpriteHeight = 113;

// A filled ellipse of the sprite colour on black.
RgbImage MakeSprite();
// White where the sprite is to be transparent and black under its opaque pixels, so that an AND
// with the mask followed by an OR with the sprite paints the sprite over anything.
RgbImage MakeMask();
// The sprite with its mask as transparency, opaque where the mask is black as in the window's
// own icon, centred in a square so that square icons keep its proportions.
platform::Image MakeSquareIcon(const RgbImage& sprite, const RgbImage& mask);

}  // namespace tools
