// A panel's persistent image and the bitwise copy between such images.
#include "platform/core/DrawingSurface.h"

#include <algorithm>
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

void DrawingSurface::Reset(std::shared_ptr<const Image> picture, Color background, Size size) {
  Picture_ = std::move(picture);
  Background_ = background;
  Size_ = size;
  MadeBase_.reset();
  Pixels_ = Image();
  Own_ = false;
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Clear();
  Changed_.Add({0, 0, Size_.Width, Size_.Height});
}

const Image& DrawingSurface::Base() const {
  if (Picture_->Size() == Size_) return *Picture_;
  if (!MadeBase_) {
    MadeBase_.emplace(Size_.Width, Size_.Height);
    RestoreBase(*MadeBase_, MadeBase_->Bounds());
  }
  return *MadeBase_;
}

void DrawingSurface::RestoreBase(Image& image, const Rect& area) const {
  // The picture lies at the top-left; the background shows right of it and below it.
  const Rect picture = Intersect(area, Picture_->Bounds());
  image.CopyArea(*Picture_, picture);
  const int32_t pictureRight = std::max(area.X, Picture_->Width());
  const int32_t pictureBottom = std::max(area.Y, Picture_->Height());
  const Rect right{pictureRight, area.Y, area.Right() - pictureRight, area.Height};
  const Rect below{area.X, pictureBottom, std::min(area.Right(), pictureRight) - area.X,
                   area.Bottom() - pictureBottom};
  if (!right.Empty()) image.Fill(right, Background_);
  if (!below.Empty()) image.Fill(below, Background_);
}

Image& DrawingSurface::Writable() {
  if (!Own_) {
    if (MadeBase_ || Picture_->Size() == Size_) {
      Pixels_ = Base();
    } else {
      Pixels_ = Image(Size_.Width, Size_.Height);
      RestoreBase(Pixels_, Pixels_.Bounds());
    }
    Own_ = true;
  }
  return Pixels_;
}

void DrawingSurface::Clear() {
  // Only an image of its own has been drawn on.
  for (const Rect& r : Drawn_.Rects()) {
    RestoreBase(Pixels_, r);
    Changed_.Add(r);
  }
  if (!Drawn_.Empty()) PixelsChanged();
  Drawn_.Clear();
}

void DrawingSurface::ClearAll() {
  if (Own_) RestoreBase(Pixels_, Pixels_.Bounds());
  PixelsChanged();
  Drawn_.Clear();
  Changed_.Add({0, 0, Size_.Width, Size_.Height});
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
      ClipCopy(dest.Size_, {destX, destY}, source.Size_, {sourceX, sourceY, width, height});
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
