// Turns composed frames into the pixel layout a window system asks for, enlarged by whole numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/core/Image.h"

namespace platform {

class PixelPacker {
 public:
  // Pixels made of channel bit fields, as in a true-colour or direct-colour visual. A channel
  // of fewer than 8 bits gets the nearest value, one of more bits the value spread over its
  // range (an 8-bit 255 becomes a 10-bit 1023). `opaque` bits are set in every pixel (an
  // alpha field, for instance).
  static PixelPacker Direct(int bytesPerPixel, uint32_t redMask, uint32_t greenMask,
                            uint32_t blueMask, uint32_t opaque = 0);
  int BytesPerPixel() const { return BytesPerPixel_; }
  // Whether a pixel's value is its colour as it stands (0x00RRGGBB in four bytes), so that a
  // frame at scale 1 needs no packing at all.
  bool CopiesRows() const { return Identity_; }
  // The display's pixel value for a colour.
  uint32_t Pack(Color c) const;

  // Writes `area` of `frame`, each pixel as a `scale` x `scale` block. `out` is where the block
  // of the area's top-left pixel starts, `pitch` the bytes from one output row to the next.
  // `area` must lie inside the frame.
  void Pack(const Image& frame, const Rect& area, int32_t scale, uint8_t* out,
            ptrdiff_t pitch) const;

 private:
  PixelPacker() = default;

  int BytesPerPixel_ = 4;
  // Whether a pixel's value is its colour as it is (0x00RRGGBB in four bytes), so rows can be
  // copied as they stand.
  bool Identity_ = false;
  // Each channel's 8-bit value placed in its field.
  std::array<uint32_t, 256> Red_{};
  std::array<uint32_t, 256> Green_{};
  std::array<uint32_t, 256> Blue_{};
  uint32_t Opaque_ = 0;
};

}  // namespace platform
