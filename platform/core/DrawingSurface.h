// A panel's persistent image and the bitwise copy between such images.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Image.h"
#include "platform/core/RasterCopy.h"
#include "platform/core/RectList.h"

namespace platform {

// Raster-operation codes as the classic GDI defines them; the codes are part of BitBlt's
// contract, and stop there: inside the toolkit a copy takes a RasterOp.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

// The off-screen image a panel shows: its background and picture (the base) with whatever has
// been drawn on it. It remembers where it was drawn on, so that clearing restores only those
// places, and what changed since the panel was last put on screen. The base is kept as the
// panel's picture and background, never as a copy of them: until something is drawn on it the
// image is the picture itself where that is the image's size, and clearing restores from the
// picture.
class DrawingSurface {
 public:
  // Makes the base `picture` drawn at the top-left of `size` pixels of `background`, and the
  // image the base; everything counts as changed.
  void Reset(std::shared_ptr<const Image> picture, Color background, Size size);
  // The same with `base` as the whole base.
  void Reset(Image base) {
    const Size size = base.Size();
    Reset(std::make_shared<const Image>(std::move(base)), 0, size);
  }
  // Restores the image to the base where it was drawn on since the last clear.
  void Clear();
  // Restores the whole image to the base, whatever was drawn.
  void ClearAll();

  const Image& Pixels() const { return Own_ ? Pixels_ : Base(); }
  // The base as one image: the picture itself where it has the image's size, else made when
  // first asked for.
  const Image& Base() const;
  Size ImageSize() const { return Size_; }
  // Where it was drawn on since the last clear, as one rectangle; empty when nowhere.
  Rect DrawnBounds() const { return Drawn_.Bounds(); }

  // The rectangles changed since the last call; the surface then starts counting anew.
  std::vector<Rect> TakeChanges();

  // Writes into the image through the copy below, which keeps the bookkeeping.
  friend bool BitBlt(DrawingSurface& dest, int32_t destX, int32_t destY, int32_t width,
                     int32_t height, const DrawingSurface& source, int32_t sourceX, int32_t sourceY,
                     uint32_t rop);

 private:
  // Where a copy from this surface with `op` can change anything; remembered until the
  // surface's pixels change, since the sprite and mask are copied from many times.
  Rect ActiveArea(RasterOp op) const;
  void PixelsChanged();
  // The image to draw on: the base, made when it is first drawn on.
  Image& Writable();
  // Puts the base's pixels of `area` into `image`.
  void RestoreBase(Image& image, const Rect& area) const;

  // The image once it has been drawn on; until then Own_ is false and the base stands for it.
  Image Pixels_;
  bool Own_ = false;
  std::shared_ptr<const Image> Picture_ = std::make_shared<const Image>();
  Color Background_ = 0;
  Size Size_;
  // The base as one image where the picture is not that, once asked for.
  mutable std::optional<Image> MadeBase_;
  mutable std::optional<Rect> AndArea_;
  mutable std::optional<Rect> OrArea_;
  RectList Drawn_;    // drawn on since the last clear
  RectList Changed_;  // changed since the last TakeChanges
};

// Combines width x height pixels of `source` from (sourceX, sourceY) into `dest` at
// (destX, destY) with SRCCOPY, SRCAND or SRCPAINT. Only pixels whose source lies inside the
// source image and whose destination lies inside the destination image take part (ClipCopy);
// any 32-bit values are accepted. Returns false, changing nothing, for an unknown raster
// operation.
bool BitBlt(DrawingSurface& dest, int32_t destX, int32_t destY, int32_t width, int32_t height,
            const DrawingSurface& source, int32_t sourceX, int32_t sourceY, uint32_t rop);

}  // namespace platform
