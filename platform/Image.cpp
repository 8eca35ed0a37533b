// A small value type that owns a block of 32-bit pixels (0x00RRGGBB).
#include "platform/Image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/RasterCopy.h"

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

void Image::Draw(const Image& source, Point at) {
  RasterCopy(*this, at.X, at.Y, source.Width(), source.Height(), source, 0, 0, SRCCOPY);
}

void Image::Draw(const Image& source, Point at, const Rect& clip) {
  const Rect r = Intersect(clip, {at.X, at.Y, source.Width(), source.Height()});
  if (r.Empty()) return;
  RasterCopy(*this, r.X, r.Y, r.Width, r.Height, source, r.X - at.X, r.Y - at.Y, SRCCOPY);
}

void Image::CopyArea(const Image& source, const Rect& area) {
  RasterCopy(*this, area.X, area.Y, area.Width, area.Height, source, area.X, area.Y, SRCCOPY);
}

}  // namespace platform
