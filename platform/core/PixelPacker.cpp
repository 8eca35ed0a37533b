// Turns composed frames into the pixel layout a window system asks for, enlarged by whole numbers.
#include "platform/core/PixelPacker.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// Places an 8-bit channel value in the field `mask`.
uint32_t Place(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t top = (bits >= 32 ? ~0u : (1u << bits) - 1);
  uint32_t scaled = 0;
  if (bits <= 8) {
    // The nearest of the field's levels.
    scaled = (value * top + 127) / 255;
  } else {
    // The 8 bits repeated down the wider field, so 0 stays 0 and 255 becomes all ones.
    for (int filled = 0; filled < bits; filled += 8) {
      const int at = bits - 8 - filled;
      scaled |= at >= 0 ? value << at : value >> -at;
    }
  }
  return (scaled << shift) & mask;
}

void CheckBytesPerPixel(int bytes) {
  if (bytes < 1 || bytes > 4) {
    throw std::invalid_argument("unsupported pixel size of " + std::to_string(bytes) + " bytes");
  }
}

// Stores the low `bytes` bytes of `value` as the display's memory holds such a pixel, which is
// the processor's own byte order.
inline void Store(uint8_t* at, uint32_t value, int bytes) {
  switch (bytes) {
    case 4:
      std::memcpy(at, &value, 4);
      break;
    case 2: {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, 2);
      break;
    }
    case 1:
      *at = static_cast<uint8_t>(value);
      break;
    default:
      if constexpr (std::endian::native == std::endian::little) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
        at[2] = static_cast<uint8_t>(value >> 16);
      } else {
        at[0] = static_cast<uint8_t>(value >> 16);
        at[1] = static_cast<uint8_t>(value >> 8);
        at[2] = static_cast<uint8_t>(value);
      }
      break;
  }
}

}  // namespace

PixelPacker PixelPacker::Direct(int bytesPerPixel, uint32_t redMask, uint32_t greenMask,
                                uint32_t blueMask, uint32_t opaque) {
  CheckBytesPerPixel(bytesPerPixel);
  PixelPacker p;
  p.BytesPerPixel_ = bytesPerPixel;
  p.Opaque_ = opaque;
  for (uint32_t v = 0; v < 256; ++v) {
    p.Red_[v] = Place(v, redMask);
    p.Green_[v] = Place(v, greenMask);
    p.Blue_[v] = Place(v, blueMask);
  }
  p.Identity_ = bytesPerPixel == 4 && redMask == 0xFF0000u && greenMask == 0xFF00u &&
                blueMask == 0xFFu && opaque == 0;
  return p;
}

uint32_t PixelPacker::Pack(Color c) const {
  return Red_[RedOf(c)] | Green_[GreenOf(c)] | Blue_[BlueOf(c)] | Opaque_;
}

void PixelPacker::Pack(const Image& frame, const Rect& area, int32_t scale, uint8_t* out,
                       ptrdiff_t pitch) const {
  if (area.Empty() || scale < 1) return;
  const size_t rowBytes = static_cast<size_t>(area.Width) * scale * BytesPerPixel_;
  for (int32_t y = 0; y < area.Height; ++y) {
    const Color* in = frame.Row(area.Y + y) + area.X;
    uint8_t* first = out + static_cast<ptrdiff_t>(y) * scale * pitch;
    if (Identity_ && scale == 1) {
      std::memcpy(first, in, rowBytes);
    } else {
      uint8_t* at = first;
      for (int32_t x = 0; x < area.Width; ++x) {
        const uint32_t value = Pack(in[x]);
        for (int32_t k = 0; k < scale; ++k, at += BytesPerPixel_) Store(at, value, BytesPerPixel_);
      }
    }
    // The other rows of the block repeat the first.
    for (int32_t k = 1; k < scale; ++k) std::memcpy(first + k * pitch, first, rowBytes);
  }
}

}  // namespace platform
