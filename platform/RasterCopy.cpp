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

void Copy(Image& dest, const Image& source, const ClippedCopy& c) {
  for (int32_t j = 0; j < c.Height; ++j) {
    std::copy_n(source.Row(c.SourceY + j) + c.SourceX, c.Width, dest.Row(c.DestY + j) + c.DestX);
  }
}

// The copy is taken by value: the row loop then knows its width cannot change under the
// writes, and the compiler turns it into vector instructions, with a wider version for
// processors that have AVX2 chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__)
#define MASKED_SPRITE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MASKED_SPRITE_VECTOR_CLONES
#endif

// AND and OR are two functions, not one template: compilers do not clone templates this way.
MASKED_SPRITE_VECTOR_CLONES
void AndRows(Image& dest, const Image& source, const ClippedCopy c) {
  const int32_t width = c.Width;
  for (int32_t j = 0; j < c.Height; ++j) {
    Color* __restrict out = dest.Row(c.DestY + j) + c.DestX;
    const Color* __restrict in = source.Row(c.SourceY + j) + c.SourceX;
    for (int32_t i = 0; i < width; ++i) out[i] &= in[i];
  }
}

MASKED_SPRITE_VECTOR_CLONES
void OrRows(Image& dest, const Image& source, const ClippedCopy c) {
  const int32_t width = c.Width;
  for (int32_t j = 0; j < c.Height; ++j) {
    Color* __restrict out = dest.Row(c.DestY + j) + c.DestX;
    const Color* __restrict in = source.Row(c.SourceY + j) + c.SourceX;
    for (int32_t i = 0; i < width; ++i) out[i] |= in[i];
  }
}

bool KnownRasterOp(uint32_t rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT;
}

void ApplyClipped(Image& dest, const Image& source, const ClippedCopy& copy, uint32_t rop) {
  switch (rop) {
    case SRCCOPY:
      Copy(dest, source, copy);
      break;
    case SRCAND:
      AndRows(dest, source, copy);
      break;
    case SRCPAINT:
      OrRows(dest, source, copy);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<ClippedCopy> ClipCopy(Size dest, int32_t destX, int32_t destY, int32_t width,
                                    int32_t height, Size source, int32_t sourceX, int32_t sourceY) {
  int64_t skipX = 0, keptX = 0, skipY = 0, keptY = 0;
  if (!ClipAxis(dest.Width, destX, width, source.Width, sourceX, skipX, keptX)) return {};
  if (!ClipAxis(dest.Height, destY, height, source.Height, sourceY, skipY, keptY)) return {};
  // Every value below lies inside one of the two images, so it fits in 32 bits.
  return ClippedCopy{static_cast<int32_t>(destX + skipX),   static_cast<int32_t>(destY + skipY),
                     static_cast<int32_t>(sourceX + skipX), static_cast<int32_t>(sourceY + skipY),
                     static_cast<int32_t>(keptX),           static_cast<int32_t>(keptY)};
}

Rect ActiveArea(const Image& source, uint32_t rop) {
  if (rop != SRCAND && rop != SRCPAINT) return source.Bounds();
  const Color identity = rop == SRCAND ? 0xFFFFFFu : 0u;
  Rect area;
  for (int32_t y = 0; y < source.Height(); ++y) {
    const Color* row = source.Row(y);
    int32_t first = 0;
    while (first < source.Width() && (row[first] & 0xFFFFFFu) == identity) ++first;
    if (first == source.Width()) continue;
    int32_t last = source.Width() - 1;
    while ((row[last] & 0xFFFFFFu) == identity) --last;
    area = Union(area, {first, y, last - first + 1, 1});
  }
  return area;
}

bool RasterCopy(Image& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
                const Image& source, int32_t sourceX, int32_t sourceY, uint32_t rop, Rect* changed,
                const Rect* sourceActive) {
  if (changed != nullptr) *changed = {};
  if (!KnownRasterOp(rop)) return false;
  auto clip = ClipCopy(dest.Size(), destX, destY, width, height, source.Size(), sourceX, sourceY);
  if (!clip) return true;
  if (sourceActive != nullptr) {
    // Narrowed after clipping, where every value lies inside both images and cannot overflow.
    const Rect from{clip->SourceX, clip->SourceY, clip->Width, clip->Height};
    const Rect active = Intersect(from, *sourceActive);
    if (active.Empty()) return true;
    clip = ClippedCopy{clip->DestX + (active.X - from.X),
                       clip->DestY + (active.Y - from.Y),
                       active.X,
                       active.Y,
                       active.Width,
                       active.Height};
  }
  if (&dest == &source) {
    // A copy within one image reads a snapshot, so that no pixel is read after it was written.
    const Image snapshot = source;
    ApplyClipped(dest, snapshot, *clip, rop);
  } else {
    ApplyClipped(dest, source, *clip, rop);
  }
  if (changed != nullptr) *changed = {clip->DestX, clip->DestY, clip->Width, clip->Height};
  return true;
}

}  // namespace platform
