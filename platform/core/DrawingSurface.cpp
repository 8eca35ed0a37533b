// A panel's persistent image and the bitwise copy between such images.
#include "platform/core/DrawingSurface.h"

#include <utility>

namespace platform {

namespace {

// The toolkit's operation for a contract code; nothing for a code the toolkit does not know.
std::optional<RasterOp> RasterOpOfCode(uint32_t rop) {
  switch (rop) {
    case SRCCOPY:
      return RasterOp::Copy;
    case SRCAND:
      return RasterOp::And;
    case SRCPAINT:
      return RasterOp::Or;
    default:
      return std::nullopt;
  }
}

}  // namespace

void DrawingSurface::Reset(std::shared_ptr<const Image> base) {
  Base_ = std::move(base);
  Pixels_ = Image();
  Own_ = false;
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Clear();
  Changed_.Add(Base_->Bounds());
}

Image& DrawingSurface::Writable() {
  if (!Own_) {
    Pixels_ = *Base_;
    Own_ = true;
  }
  return Pixels_;
}

void DrawingSurface::Clear() {
  // Only an image of its own has been drawn on.
  for (const Rect& r : Drawn_.Rects()) {
    Pixels_.CopyArea(*Base_, r);
    Changed_.Add(r);
  }
  if (!Drawn_.Empty()) PixelsChanged();
  Drawn_.Clear();
}

void DrawingSurface::ClearAll() {
  if (Own_) Pixels_.CopyArea(*Base_, Pixels_.Bounds());
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Add(Base_->Bounds());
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

Rect DrawingSurface::ActiveArea(RasterOp op) const {
  std::optional<Rect>* cached = op == RasterOp::And  ? &AndArea_
                                : op == RasterOp::Or ? &OrArea_
                                                     : nullptr;
  if (cached == nullptr) return Pixels().Bounds();
  if (!*cached) *cached = platform::ActiveArea(Pixels(), op);
  return **cached;
}

bool BitBlt(DrawingSurface& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
            const DrawingSurface& source, int32_t sourceX, int32_t sourceY, uint32_t rop) {
  const std::optional<RasterOp> op = RasterOpOfCode(rop);
  if (!op) return false;
  std::optional<ClippedCopy> copy =
      ClipCopy(dest.Pixels().Size(), {destX, destY}, source.Pixels().Size(),
               {sourceX, sourceY, width, height});
  // Only the part of the source that can change a pixel is combined, and only what it covers
  // counts as drawn on: the result is the same, and the next clear restores less.
  if (copy) copy = NarrowToSource(*copy, source.ActiveArea(*op));
  if (!copy) return true;
  const Rect written = Combine(dest.Writable(), source.Pixels(), *copy, *op);
  dest.Drawn_.Add(written);
  dest.Changed_.Add(written);
  dest.PixelsChanged();
  return true;
}

}  // namespace platform
