// Finds a sprite in screenshots by the run of colour that its picture's top row starts with.
#include "harness/SpriteFinder.h"

#include <stdexcept>

namespace harness {

namespace {

constexpr platform::Color Surround = 0;

}  // namespace

SpriteFinder::SpriteFinder(const platform::Image& sprite) {
  for (int32_t y = 0; y < sprite.Height(); ++y) {
    for (int32_t x = 0; x < sprite.Width(); ++x) {
      if (sprite.At(x, y) == Surround) continue;
      Color_ = sprite.At(x, y);
      TopRow_ = y;
      RunStart_ = x;
      while (x < sprite.Width() && sprite.At(x, y) == Color_) ++x;
      RunLength_ = x - RunStart_;
      return;
    }
  }
  throw std::invalid_argument("the sprite's picture is black all over");
}

std::optional<platform::Point> SpriteFinder::Locate(const platform::Image& shot) const {
  for (int32_t y = 0; y < shot.Height(); ++y) {
    int32_t first = 0;
    while (first < shot.Width() && shot.At(first, y) != Color_) ++first;
    if (first == shot.Width()) continue;
    int32_t last = first;
    while (last + 1 < shot.Width() && shot.At(last + 1, y) == Color_) ++last;
    // A run touching an edge may be cut off, so it says nothing exact.
    const bool whole = first > 0 && last < shot.Width() - 1;
    if (!whole || last - first + 1 != RunLength_) return std::nullopt;
    return platform::Point{first - RunStart_, y - TopRow_};
  }
  return std::nullopt;
}

bool SpriteFinder::Shows(const platform::Image& shot) const {
  for (int32_t y = 0; y < shot.Height(); ++y) {
    for (int32_t x = 0; x < shot.Width(); ++x) {
      if (shot.At(x, y) == Color_) return true;
    }
  }
  return false;
}

}  // namespace harness
