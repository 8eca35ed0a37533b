// A picture as the generator paints it and its encoders read it: top row first, three bytes per
// pixel in red-green-blue order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/Palette.h"

namespace tools {

using Rgb = assets::Rgb8;

class RgbImage {
 public:
  RgbImage(int width, int height)
      : Width_(width), Height_(height), Pixels_(static_cast<size_t>(width) * height * 3) {}

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  const std::vector<uint8_t>& Bytes() const { return Pixels_; }

  Rgb At(int x, int y) const {
    const size_t i = Index(x, y);
    return {Pixels_[i], Pixels_[i + 1], Pixels_[i + 2]};
  }
  void Set(int x, int y, Rgb colour) {
    const size_t i = Index(x, y);
    Pixels_[i] = colour.Red;
    Pixels_[i + 1] = colour.Green;
    Pixels_[i + 2] = colour.Blue;
  }

 private:
  size_t Index(int x, int y) const { return (static_cast<size_t>(y) * Width_ + x) * 3; }

  int Width_;
  int Height_;
  std::vector<uint8_t> Pixels_;
};

}  // namespace tools
