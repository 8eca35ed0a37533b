// Decoding of the pictures a panel can show (baseline JPEG, 24-bit BMP) from bytes in memory.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Image.h"

namespace platform {

// A picture that cannot be decoded; the message names the picture and says what is wrong.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes a JPEG or BMP picture, chosen by its leading bytes. `name` is used in error messages.
Image DecodePicture(std::span<const uint8_t> bytes, std::string_view name);

// Decodes a JPEG with libjpeg-turbo's accurate (default) DCT and upsampling.
Image DecodeJpeg(std::span<const uint8_t> bytes, std::string_view name);

// Decodes an uncompressed 24-bit Windows BMP with a BITMAPINFOHEADER (bottom-up or top-down).
Image DecodeBmp(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace platform
