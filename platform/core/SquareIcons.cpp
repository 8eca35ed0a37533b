// Square window icons in the sizes desktops show, made from one icon when the program is built.
#include "platform/core/SquareIcons.h"

#include <algorithm>

namespace platform {

Image CenteredInSquare(const Image& icon) {
  const int32_t side = std::max(icon.Width(), icon.Height());
  const int32_t left = (side - icon.Width()) / 2;
  const int32_t top = (side - icon.Height()) / 2;
  Image square(side, side, 0);
  for (int32_t y = 0; y < icon.Height(); ++y) {
    for (int32_t x = 0; x < icon.Width(); ++x) square.Set(left + x, top + y, icon.At(x, y));
  }
  return square;
}

// An area-averaged (box) resample of a square image to `size` x `size`: each pixel of the result
// averages the source pixels it covers, weighted by the overlap, with the colours premultiplied
// by their alpha so that the transparent surround does not darken the edge. The sums are kept
// in integers, in units in which a source pixel is `size` long and a result pixel as long as
// the source is wide, so that the output is the same on every machine.
Image BoxResample(const Image& source, int size) {
  const int64_t from = source.Width();
  const uint64_t area = static_cast<uint64_t>(from * from);
  Image out(size, size, 0);
  for (int dy = 0; dy < size; ++dy) {
    for (int dx = 0; dx < size; ++dx) {
      uint64_t alpha = 0;
      std::array<uint64_t, 3> channels{};
      for (int64_t sy = dy * from / size; sy * size < (dy + 1) * from; ++sy) {
        const int64_t overlapY =
            std::min((dy + 1) * from, (sy + 1) * size) - std::max(dy * from, sy * size);
        for (int64_t sx = dx * from / size; sx * size < (dx + 1) * from; ++sx) {
          const int64_t overlapX =
              std::min((dx + 1) * from, (sx + 1) * size) - std::max(dx * from, sx * size);
          const Color pixel = source.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
          const uint64_t weight = static_cast<uint64_t>(overlapX * overlapY) * (pixel >> 24);
          alpha += weight;
          channels[0] += weight * RedOf(pixel);
          channels[1] += weight * GreenOf(pixel);
          channels[2] += weight * BlueOf(pixel);
        }
      }
      if (alpha == 0) continue;
      const auto average = [&](uint64_t sum) {
        return static_cast<uint8_t>((sum + alpha / 2) / alpha);
      };
      const auto opacity = static_cast<Color>((alpha + area / 2) / area);
      out.Set(
          dx, dy,
          (opacity << 24) | Rgb(average(channels[0]), average(channels[1]), average(channels[2])));
    }
  }
  return out;
}

}  // namespace platform
