// Bitwise raster copies between images, with the one clipping rule every copy obeys.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Image.h"

namespace platform {

// Raster-operation codes as the classic GDI defines them; the codes are part of the contract.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

// The part of a copy that touches real pixels: Width x Height pixels from (SourceX, SourceY)
// of the source land on (DestX, DestY) of the destination, all of it inside both images.
struct ClippedCopy {
  int32_t DestX = 0;
  int32_t DestY = 0;
  int32_t SourceX = 0;
  int32_t SourceY = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const ClippedCopy&, const ClippedCopy&) = default;
};

// Clips a copy of width x height pixels from (sourceX, sourceY) of a source of size `source`
// to (destX, destY) of a destination of size `dest`: a pixel takes part only where its source
// pixel lies inside the source and its destination pixel inside the destination. Any 32-bit
// values are accepted; the arithmetic is done in 64 bits, so nothing overflows. Returns
// nothing when no pixel takes part.
std::optional<ClippedCopy> ClipCopy(Size dest, int32_t destX, int32_t destY, int32_t width,
                                    int32_t height, Size source, int32_t sourceX, int32_t sourceY);

// The smallest rectangle of `source` outside which `rop` leaves any destination as it was: an
// AND with white and an OR with black change nothing. The whole image for SRCCOPY.
Rect ActiveArea(const Image& source, uint32_t rop);

// Combines the clipped part of `source` into `dest` with the raster operation `rop`
// (SRCCOPY, SRCAND or SRCPAINT) and leaves every other destination pixel unchanged.
// Returns false, changing nothing, for an unknown operation. `changed` receives the
// destination rectangle that was written (empty when none was). A caller that knows the
// source's ActiveArea for `rop` passes it as `sourceActive`: the copy then combines and
// reports only what lands from there, which gives the same pixels with less work.
bool RasterCopy(Image& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
                const Image& source, int32_t sourceX, int32_t sourceY, uint32_t rop,
                Rect* changed = nullptr, const Rect* sourceActive = nullptr);

}  // namespace platform
