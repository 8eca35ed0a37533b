// Paints the floor photograph, a palm seen from its foot against the sky, the same pixels every
// run, and checks its encoded form.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/encoders/RgbImage.h"

namespace tools {

constexpr int FloorWidth = 518;
constexpr int FloorHeight = 372;
// The quality the photograph is stored at.
constexpr int FloorJpegQuality = 90;

RgbImage PaintFloor();

// Decodes the encoded photograph as the program will and makes sure it is the photograph's size
// and subsampling and does not hold the sprite colour, which the lossy encoding could in
// principle create; throws std::runtime_error otherwise.
void CheckFloorHasNoSpriteColour(const std::vector<uint8_t>& jpeg);

}  // namespace tools
