// The colours the program's pictures are painted in, for the generator, the scene and the tests.
#pragma once

#include <cstdint>

namespace assets {

// A colour as three 8-bit channels.
struct Rgb8 {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// The same colour as a 0x00RRGGBB pixel, the way the toolkit's images and X11 screenshots hold it.
constexpr uint32_t Pixel(Rgb8 c) {
  return (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
}

constexpr Rgb8 Black{0, 0, 0};
constexpr Rgb8 White{255, 255, 255};
// The sprite's colour. The compositing relies on the floor photograph never holding it exactly,
// so that the sprite can always be told from the floor.
constexpr Rgb8 Sprite{255, 0, 128};
constexpr uint32_t SpritePixel = Pixel(Sprite);

}  // namespace assets
