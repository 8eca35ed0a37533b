// The window's square icons as the program carries them: packed once when it is built, and read
// where they lie.
#include "platform/core/IconSet.h"

#include <stdexcept>
#include <string>

namespace platform {

namespace {

constexpr size_t WordBytes = 4;
// Large enough for any icon a window system shows, small enough that a side squared never
// overflows.
constexpr uint32_t LargestSide = 4096;

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (size_t i = 0; i < WordBytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

uint32_t WordAt(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

Color SquareIcon::At(int32_t x, int32_t y) const {
  return WordAt(Pixels.data() + (static_cast<size_t>(y) * Side + x) * WordBytes);
}

IconSet::IconSet(std::span<const uint8_t> packed) : Packed_(packed) {
  if (packed.size() % WordBytes != 0) {
    throw std::invalid_argument("an icon set of " + std::to_string(packed.size()) +
                                " bytes ends inside a word");
  }
  size_t at = 0;
  while (at < packed.size()) {
    if (packed.size() - at < 2 * WordBytes) throw std::invalid_argument("a cut icon header");
    const uint32_t width = WordAt(packed.data() + at);
    const uint32_t height = WordAt(packed.data() + at + WordBytes);
    if (width != height || width == 0 || width > LargestSide) {
      throw std::invalid_argument("an icon of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " in a set of square icons");
    }
    at += 2 * WordBytes;
    const size_t bytes = size_t{width} * width * WordBytes;
    if (packed.size() - at < bytes) {
      throw std::invalid_argument("the " + std::to_string(width) + "-pixel icon is cut off");
    }
    Icons_.push_back({static_cast<int32_t>(width), packed.subspan(at, bytes)});
    at += bytes;
  }
}

std::vector<uint8_t> PackIcons(const std::vector<Image>& icons) {
  std::vector<uint8_t> out;
  for (const Image& icon : icons) {
    if (icon.Width() != icon.Height()) throw std::invalid_argument("an icon that is not square");
    PutWord(out, static_cast<uint32_t>(icon.Width()));
    PutWord(out, static_cast<uint32_t>(icon.Height()));
    for (int32_t y = 0; y < icon.Height(); ++y) {
      for (int32_t x = 0; x < icon.Width(); ++x) PutWord(out, icon.At(x, y));
    }
  }
  return out;
}

}  // namespace platform
