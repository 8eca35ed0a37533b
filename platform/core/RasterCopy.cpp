// Bitwise raster copies between images, clipped by the one rule in Geometry.h.
#include "platform/core/RasterCopy.h"

#include "platform/core/RowKernels.h"

namespace platform {

Rect ActiveArea(const Image& source, RasterOp op) {
  if (op == RasterOp::Copy) return source.Bounds();
  const Color identity = op == RasterOp::And ? 0xFFFFFFu : 0u;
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

Rect Combine(Image& dest, const Image& source, const ClippedCopy& copy, RasterOp op) {
  if (op == RasterOp::Copy) {
    dest.Copy(source, copy);
    return copy.DestRect();
  }
  if (&dest == &source) {
    // A copy within one image reads a snapshot, so that no pixel is read after it was written.
    const Image snapshot = source;
    return Combine(dest, snapshot, copy, op);
  }
  const RowKernels& kernels = ChosenRowKernels();
  const RowKernel kernel = op == RasterOp::And ? kernels.And : kernels.Or;
  kernel(dest.Row(copy.DestY) + copy.DestX, dest.Pitch(), source.Row(copy.SourceY) + copy.SourceX,
         source.Pitch(), copy.Width, copy.Height);
  return copy.DestRect();
}

Rect RasterCopy(Image& dest, Point at, const Image& source, const Rect& from, RasterOp op) {
  const auto copy = ClipCopy(dest.Size(), at, source.Size(), from);
  return copy ? Combine(dest, source, *copy, op) : Rect{};
}

}  // namespace platform
