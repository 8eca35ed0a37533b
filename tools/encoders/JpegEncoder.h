// Encodes pictures as baseline JPEG files through TurboJPEG, as the floor photograph is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture/TurboJpegHandle.h"
#include "tools/encoders/RgbImage.h"

namespace tools {

// A baseline JFIF JPEG of `image` at `quality` (1 to 100) with 4:2:0 chroma subsampling; throws
// std::runtime_error with TurboJPEG's reason when it cannot be made.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality);

// Takes ownership of a handle from tjInitCompress or tjInitDecompress; throws
// std::runtime_error with TurboJPEG's reason when there is none.
platform::TurboJpegHandle StartTurboJpeg(tjhandle handle);

}  // namespace tools
