// Bitwise raster copies between images, with the one clipping rule every copy obeys.
#include "platform/RasterCopy.h"

#include <algorithm>

namespace platform {

namespace {

// One axis of the clip: returns the offset into the copy and the length that survive.
bool ClipAxis(int64_t destSize, int64_t dest, int64_t length, int64_t sourceSize, int64_t source,
              int64_t& skip, int64_t& kept) {
  // Copy index i survives when 0 <= source+i < sourceSize and 0 <= dest+i < destSize.
  const int64_t first = std::max({int64_t{0}, -source, -dest});
  const int64_t last = std::min({length, sourceSize - source, destSize - dest});  // exclusive
  if (last <= first) return false;
  skip = first;
  kept = last - first;
  return true;
}

template <typename Combine>
void Blend(Image& dest, const Image& source, const ClippedCopy& c, Combine combine) {
  for (int32_t j = 0; j < c.Height; ++j) {
    Color* out = dest.Row(c.DestY + j) + c.DestX;
    const Color* in = source.Row(c.SourceY + j) + c.SourceX;
    for (int32_t i = 0; i < c.Width; ++i) out[i] = combine(out[i], in[i]);
  }
}

}  // namespace

std::optional<ClippedCopy> ClipCopy(Size dest, int32_t destX, int32_t destY, int32_t width,
                                    int32_t height, Size source, int32_t sourceX,
                                    int32_t sourceY) {
  int64_t skipX = 0, keptX = 0, skipY = 0, keptY = 0;
  if (!ClipAxis(dest.Width, destX, width, source.Width, sourceX, skipX, keptX)) return {};
  if (!ClipAxis(dest.Height, destY, height, source.Height, sourceY, skipY, keptY)) return {};
  // Every value below lies inside one of the two images, so it fits in 32 bits.
  return ClippedCopy{static_cast<int32_t>(destX + skipX), static_cast<int32_t>(destY + skipY),
                     static_cast<int32_t>(sourceX + skipX), static_cast<int32_t>(sourceY + skipY),
                     static_cast<int32_t>(keptX), static_cast<int32_t>(keptY)};
}

bool RasterCopy(Image& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
                const Image& source, int32_t sourceX, int32_t sourceY, uint32_t rop,
                Rect* changed) {
  if (changed != nullptr) *changed = {};
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return false;
  const auto clip =
      ClipCopy(dest.Size(), destX, destY, width, height, source.Size(), sourceX, sourceY);
  if (!clip) return true;
  switch (rop) {
    case SRCCOPY:
      Blend(dest, source, *clip, [](Color, Color s) { return s; });
      break;
    case SRCAND:
      Blend(dest, source, *clip, [](Color d, Color s) { return d & s; });
      break;
    default:
      Blend(dest, source, *clip, [](Color d, Color s) { return d | s; });
      break;
  }
  if (changed != nullptr) *changed = {clip->DestX, clip->DestY, clip->Width, clip->Height};
  return true;
}

}  // namespace platform
