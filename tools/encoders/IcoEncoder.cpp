// Encodes a set of square icons as one Windows ICO file, the executable's icon.
#include "tools/encoders/IcoEncoder.h"

#include <stdexcept>
#include <string>

#include "tools/encoders/LittleEndian.h"
#include "tools/encoders/PngEncoder.h"

namespace tools {

namespace {

constexpr int IcoHeaderSize = 6;
constexpr int IcoEntrySize = 16;
// A directory entry has a byte each for width and height, where 0 stands for 256.
constexpr int LargestSide = 256;

}  // namespace

std::vector<uint8_t> EncodeIco(const std::vector<platform::Image>& images) {
  std::vector<std::vector<uint8_t>> pngs;
  for (const platform::Image& image : images) {
    if (image.Width() < 1 || image.Height() < 1 || image.Width() > LargestSide ||
        image.Height() > LargestSide)
      throw std::invalid_argument("an icon cannot be " + std::to_string(image.Width()) + " x " +
                                  std::to_string(image.Height()) + " pixels");
    pngs.push_back(EncodePng(image, PngChannels::Rgba));
    if (pngs.back().empty()) throw std::runtime_error("zlib cannot compress an icon");
  }
  std::vector<uint8_t> out;
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
  auto offset = static_cast<uint32_t>(IcoHeaderSize + IcoEntrySize * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<uint8_t>(images[i].Width() % LargestSide));
    out.push_back(static_cast<uint8_t>(images[i].Height() % LargestSide));
    out.push_back(0);             // no palette
    out.push_back(0);             // reserved
    PutLittleEndian(out, 1, 2);   // colour planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<uint32_t>(pngs[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<uint32_t>(pngs[i].size());
  }
  for (const std::vector<uint8_t>& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace tools
