// Bitwise raster copies between images, clipped by the one rule in Geometry.h.
#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Image.h"

namespace platform {

// How a copy combines each source pixel with the destination pixel it lands on.
enum class RasterOp {
  Copy,  // the source pixel replaces it
  And,   // bitwise AND
  Or,    // bitwise OR
};

// The smallest rectangle of `source` outside which `op` leaves any destination as it was: an
// AND with white and an OR with black change nothing. The whole image for a plain copy.
Rect ActiveArea(const Image& source, RasterOp op);

// Combines the pixels of `copy`, which lies inside both images, from `source` into `dest` with
// `op`, and returns the destination rectangle it wrote.
Rect Combine(Image& dest, const Image& source, const ClippedCopy& copy, RasterOp op);

// Combines the rectangle `from` of `source` into `dest` with its top-left at `at`, clipped to
// both images (ClipCopy), and leaves every other destination pixel unchanged. Returns the
// destination rectangle that was written, empty when none was.
Rect RasterCopy(Image& dest, Point at, const Image& source, const Rect& from, RasterOp op);

}  // namespace platform
