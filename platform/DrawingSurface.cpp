// A panel's persistent image and the bitwise copy between such images.
#include "platform/DrawingSurface.h"

#include <utility>

#include "platform/RasterCopy.h"

namespace platform {

void DrawingSurface::Reset(Image base) {
  Base_ = std::move(base);
  Pixels_ = Base_;
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Clear();
  Changed_.Add(Pixels_.Bounds());
}

void DrawingSurface::Clear() {
  for (const Rect& r : Drawn_.Rects()) {
    Pixels_.CopyArea(Base_, r);
    Changed_.Add(r);
  }
  if (!Drawn_.Empty()) PixelsChanged();
  Drawn_.Clear();
}

void DrawingSurface::ClearAll() {
  Pixels_.CopyArea(Base_, Pixels_.Bounds());
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Add(Pixels_.Bounds());
}

std::vector<Rect> DrawingSurface::TakeChanges() {
  std::vector<Rect> changes = Changed_.Rects();
  Changed_.Clear();
  return changes;
}

void DrawingSurface::PixelsChanged() {
  AndArea_.reset();
  OrArea_.reset();
}

Rect DrawingSurface::ActiveArea(uint32_t rop) const {
  std::optional<Rect>* cached = rop == SRCAND ? &AndArea_ : rop == SRCPAINT ? &OrArea_ : nullptr;
  if (cached == nullptr) return Pixels_.Bounds();
  if (!*cached) *cached = platform::ActiveArea(Pixels_, rop);
  return **cached;
}

bool BitBlt(DrawingSurface& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
            const DrawingSurface& source, int32_t sourceX, int32_t sourceY, uint32_t rop) {
  // Only the part of the source that can change a pixel is combined, and only what it covers
  // counts as drawn on: the result is the same, and the next clear restores less.
  const Rect active = source.ActiveArea(rop);
  Rect written;
  const bool known = RasterCopy(dest.Pixels_, destX, destY, width, height, source.Pixels_, sourceX,
                                sourceY, rop, &written, &active);
  if (!written.Empty()) {
    dest.Drawn_.Add(written);
    dest.Changed_.Add(written);
    dest.PixelsChanged();
  }
  return known;
}

}  // namespace platform
