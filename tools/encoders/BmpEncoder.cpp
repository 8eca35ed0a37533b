// Encodes pictures as the uncompressed 24-bit Windows bitmaps the program reads its sprite and
// mask from.
#include "tools/encoders/BmpEncoder.h"

#include <stdexcept>
#include <string>

#include "platform/picture/BmpLayout.h"
#include "tools/encoders/LittleEndian.h"

namespace tools {

std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
  namespace bmp = platform::bmp;
  const auto rowSize = static_cast<size_t>(bmp::RowBytes(image.Width()));
  const size_t imageSize = rowSize * image.Height();
  const size_t fileSize = bmp::HeadersSize + imageSize;
  if (image.Width() <= 0 || image.Height() <= 0 || fileSize > UINT32_MAX)
    throw std::invalid_argument("a bitmap cannot be " + std::to_string(image.Width()) + " x " +
                                std::to_string(image.Height()) + " pixels");
  std::vector<uint8_t> out;
  out.reserve(fileSize);
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, static_cast<uint32_t>(fileSize), 4);
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, bmp::HeadersSize, 4);

  PutLittleEndian(out, bmp::InfoHeaderSize, 4);
  PutLittleEndian(out, static_cast<uint32_t>(image.Width()), 4);
  PutLittleEndian(out, static_cast<uint32_t>(image.Height()), 4);  // positive: bottom-up rows
  PutLittleEndian(out, bmp::Planes, 2);
  PutLittleEndian(out, bmp::BitCount, 2);
  PutLittleEndian(out, bmp::UncompressedRgb, 4);
  PutLittleEndian(out, static_cast<uint32_t>(imageSize), 4);
  PutLittleEndian(out, 0, 4);  // horizontal resolution
  PutLittleEndian(out, 0, 4);  // vertical resolution
  PutLittleEndian(out, 0, 4);  // colours used
  PutLittleEndian(out, 0, 4);  // important colours

  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb colour = image.At(x, y);
      out.push_back(colour.Blue);
      out.push_back(colour.Green);
      out.push_back(colour.Red);
    }
    for (size_t fill = image.Width() * bmp::BytesPerPixel; fill < rowSize; ++fill) out.push_back(0);
  }
  if (out.size() != fileSize)
    throw std::logic_error("the bitmap came out at " + std::to_string(out.size()) + " bytes");
  return out;
}

}  // namespace tools
