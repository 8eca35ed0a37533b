// Encodes a set of square icons as one Windows ICO file, the executable's icon.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Image.h"

namespace tools {

// An ICO file whose images are PNG files with their alpha, as Windows reads them since Vista: a
// header, one directory entry per image, then the images. Each image is at most 256 pixels a
// side; throws std::invalid_argument for a larger one and std::runtime_error when zlib fails.
std::vector<uint8_t> EncodeIco(const std::vector<platform::Image>& images);

}  // namespace tools
