// How the picture decoders word their errors: the picture's name, then what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PictureDecoder.h"

namespace platform {

[[noreturn]] inline void FailPicture(std::string_view name, const std::string& what) {
  throw PictureError(std::string(name) + ": " + what);
}

// A byte as "0x1f", for telling what a file really starts with.
inline std::string HexByte(uint8_t value) {
  constexpr char Digits[] = "0123456789abcdef";
  return {'0', 'x', Digits[value >> 4], Digits[value & 0xF]};
}

}  // namespace platform
