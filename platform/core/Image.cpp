// A small value type that owns a block of 32-bit pixels (0x00RRGGBB).
#include "platform/core/Image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

namespace {
// Far beyond any picture this program shows, small enough that the byte count cannot overflow.
constexpr int64_t MaxPixels = int64_t{1} << 28;
}  // namespace

Image::Image(int32_t width, int32_t height, Color fill) {
  if (width < 0 || height < 0 || int64_t{width} * height > MaxPixels) {
    throw std::length_error("image size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is out of range");
  }
  Width_ = width;
  Height_ = height;
  Pixels_.assign(static_cast<size_t>(width) * height, fill);
}

void Image::Fill(const Rect& area, Color c) {
  const Rect r = Intersect(area, Bounds());
  for (int32_t y = r.Y; y < r.Bottom(); ++y) std::fill_n(Row(y) + r.X, r.Width, c);
}

void Image::Copy(const Image& source, const ClippedCopy& copy) {
  if (&source == this) {
    // A copy within one image reads a snapshot, so that no pixel is read after it was written.
    const Image snapshot = source;
    Copy(snapshot, copy);
    return;
  }
  for (int32_t j = 0; j < copy.Height; ++j) {
    std::copy_n(source.Row(copy.SourceY + j) + copy.SourceX, copy.Width,
                Row(copy.DestY + j) + copy.DestX);
  }
}

void Image::Draw(const Image& source, Point at) {
  if (const auto copy = ClipCopy(Size(), at, source.Size(), source.Bounds())) Copy(source, *copy);
}

void Image::Draw(const Image& source, Point at, const Rect& clip) {
  const Rect r = Intersect(clip, {at.X, at.Y, source.Width(), source.Height()});
  if (r.Empty()) return;
  const Rect from{r.X - at.X, r.Y - at.Y, r.Width, r.Height};
  if (const auto copy = ClipCopy(Size(), {r.X, r.Y}, source.Size(), from)) Copy(source, *copy);
}

void Image::CopyArea(const Image& source, const Rect& area) {
  if (const auto copy = ClipCopy(Size(), {area.X, area.Y}, source.Size(), area)) {
    Copy(source, *copy);
  }
}

}  // namespace platform
