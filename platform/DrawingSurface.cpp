// A panel's persistent image and the bitwise copy between such images.
#include "platform/DrawingSurface.h"

#include <utility>

#include "platform/RasterCopy.h"

namespace platform {

void DrawingSurface::Reset(Image base) {
  Base_ = std::move(base);
  Pixels_ = Base_;
  Drawn_.Clear();
  Changed_.Clear();
  Changed_.Add(Pixels_.Bounds());
}

void DrawingSurface::Clear() {
  for (const Rect& r : Drawn_.Rects()) {
    Pixels_.CopyArea(Base_, r);
    Changed_.Add(r);
  }
  Drawn_.Clear();
}

void DrawingSurface::ClearAll() {
  Pixels_.CopyArea(Base_, Pixels_.Bounds());
  Drawn_.Clear();
  Changed_.Add(Pixels_.Bounds());
}

std::vector<Rect> DrawingSurface::TakeChanges() {
  std::vector<Rect> changes = Changed_.Rects();
  Changed_.Clear();
  return changes;
}

bool BitBlt(DrawingSurface& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
            const DrawingSurface& source, int32_t sourceX, int32_t sourceY, uint32_t rop) {
  Rect written;
  // A surface copied onto itself reads a snapshot, so that no pixel is read after it was written.
  const Image* from = &source.Pixels_;
  Image snapshot;
  if (&dest == &source) {
    snapshot = source.Pixels_;
    from = &snapshot;
  }
  const bool ok = RasterCopy(dest.Pixels_, destX, destY, width, height, *from, sourceX, sourceY,
                             rop, &written);
  dest.Drawn_.Add(written);
  dest.Changed_.Add(written);
  return ok;
}

}  // namespace platform
