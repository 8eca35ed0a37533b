// The program's three pictures, built into the executable from assets/.
#pragma once

#include <cstdint>
#include <span>

namespace scene {

std::span<const uint8_t> FloorJpg();   // the floor photograph, baseline JPEG
std::span<const uint8_t> SpriteBmp();  // the pink sprite on black, 24-bit BMP
std::span<const uint8_t> MaskBmp();    // its mask, black on white, 24-bit BMP

}  // namespace scene
