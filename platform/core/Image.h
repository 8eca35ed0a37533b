// A small value type that owns a block of 32-bit pixels (0x00RRGGBB).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Geometry.h"

namespace platform {

using Color = uint32_t;

constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (Color{r} << 16) | (Color{g} << 8) | Color{b};
}
constexpr uint8_t RedOf(Color c) {
  return static_cast<uint8_t>(c >> 16);
}
constexpr uint8_t GreenOf(Color c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t BlueOf(Color c) {
  return static_cast<uint8_t>(c);
}

class Image {
 public:
  Image() = default;
  // Throws std::length_error for a negative size or one too large to hold.
  Image(int32_t width, int32_t height, Color fill = 0);

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  platform::Size Size() const { return {Width_, Height_}; }
  Rect Bounds() const { return {0, 0, Width_, Height_}; }
  bool Empty() const { return Width_ == 0 || Height_ == 0; }

  // Pixels per row; rows are stored top to bottom without padding.
  int32_t Pitch() const { return Width_; }
  Color* Row(int32_t y) { return Pixels_.data() + static_cast<size_t>(y) * Width_; }
  const Color* Row(int32_t y) const { return Pixels_.data() + static_cast<size_t>(y) * Width_; }

  // Unchecked access; callers stay inside Bounds().
  Color At(int32_t x, int32_t y) const { return Row(y)[x]; }
  void Set(int32_t x, int32_t y, Color c) { Row(y)[x] = c; }

  // Fills the part of `area` that lies inside the image.
  void Fill(const Rect& area, Color c);
  // Copies the pixels of `copy`, which lies inside both images, from `source`.
  void Copy(const Image& source, const ClippedCopy& copy);
  // Copies `source` unscaled with its top-left at `at`, clipped to this image.
  void Draw(const Image& source, Point at);
  // The same, writing only inside `clip`.
  void Draw(const Image& source, Point at, const Rect& clip);
  // Copies `area` of `source` to the same place here, clipped to both images.
  void CopyArea(const Image& source, const Rect& area);

  friend bool operator==(const Image&, const Image&) = default;

 private:
  int32_t Width_ = 0;
  int32_t Height_ = 0;
  std::vector<Color> Pixels_;
};

}  // namespace platform
