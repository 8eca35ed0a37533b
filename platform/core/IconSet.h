// The window's square icons as the program carries them: packed once when it is built, and read
// where they lie.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Image.h"

namespace platform {

// One icon of a set: its side and its rows of pixels (top byte alpha), each a little-endian
// 32-bit word, top row first.
struct SquareIcon {
  int32_t Side = 0;
  std::span<const uint8_t> Pixels;

  Color At(int32_t x, int32_t y) const;
};

// Icons packed as X11's _NET_WM_ICON holds them, every value a little-endian 32-bit word: for
// each icon its width, its height (the same) and its pixels, smallest first.
class IconSet {
 public:
  IconSet() = default;
  // Reads the set in `packed`, which must outlive it (the program's are built into it). Throws
  // std::invalid_argument for bytes that are not such a set: a cut word or icon, an icon that
  // is not square, an empty one.
  explicit IconSet(std::span<const uint8_t> packed);

  bool Empty() const { return Icons_.empty(); }
  const std::vector<SquareIcon>& Icons() const { return Icons_; }
  // The whole set, as packed.
  std::span<const uint8_t> Packed() const { return Packed_; }

 private:
  std::span<const uint8_t> Packed_;
  std::vector<SquareIcon> Icons_;
};

// The little-endian 32-bit word at `bytes`.
uint32_t WordAt(const uint8_t* bytes);

// Packs square images, smallest first, as an IconSet reads them.
std::vector<uint8_t> PackIcons(const std::vector<Image>& icons);

}  // namespace platform
