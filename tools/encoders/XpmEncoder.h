// Encodes a two-colour picture as an XPM, the icon format that C code can include.
#pragma once

#include <string>
#include <string_view>

#include "tools/encoders/RgbImage.h"

namespace tools {

// The XPM text of `image` as the array `name`: the pixels of colour `opaque` as they are, every
// other pixel transparent.
std::string EncodeXpm(const RgbImage& image, Rgb opaque, std::string_view name);

}  // namespace tools
