// Encodes pictures as the uncompressed 24-bit Windows bitmaps the program reads its sprite and
// mask from.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/encoders/RgbImage.h"

namespace tools {

// A 24-bit BMP with a BITMAPINFOHEADER, bottom row first, each row padded to four bytes.
std::vector<uint8_t> EncodeBmp(const RgbImage& image);

}  // namespace tools
