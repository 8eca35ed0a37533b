// How the picture decoders word their errors and the limits they share: the picture's name,
// then what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/picture/PictureDecoder.h"

namespace platform {

// Far larger than any picture a panel shows, and small enough that the Image always fits.
constexpr int64_t MaxPictureSide = 16384;

[[noreturn]] inline void FailPicture(std::string_view name, const std::string& what) {
  throw PictureError(std::string(name) + ": " + what);
}

[[noreturn]] inline void FailEmptyPicture(std::string_view name) {
  FailPicture(name, "the file is empty");
}

// Refuses a picture wider or higher than MaxPictureSide; `format` names it ("JPEG", "BMP").
inline void RequirePictureSize(std::string_view name, std::string_view format, int64_t width,
                               int64_t height) {
  if (width <= MaxPictureSide && height <= MaxPictureSide) return;
  FailPicture(name, "the " + std::string(format) + " is too large (" + std::to_string(width) +
                        " x " + std::to_string(height) + ", at most " +
                        std::to_string(MaxPictureSide) + " x " + std::to_string(MaxPictureSide) +
                        ")");
}

// A byte as "0x1f", for telling what a file really starts with.
inline std::string HexByte(uint8_t value) {
  constexpr char Digits[] = "0123456789abcdef";
  return {'0', 'x', Digits[value >> 4], Digits[value & 0xF]};
}

}  // namespace platform
