// Reads uncompressed 24-bit Windows bitmaps, checking every field before it is trusted.
#include <cstdlib>
#include <string>

#include "platform/picture/BmpLayout.h"
#include "platform/picture/DecoderErrors.h"
#include "platform/picture/PictureDecoder.h"

namespace platform {

namespace {

using namespace bmp;

// Fields are little-endian and may sit at any alignment, so they are assembled byte by byte.
// Callers have checked that the bytes exist.
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

int32_t ReadI32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int32_t>(ReadU32(bytes, at));
}

bool IsSupportedInfoSize(uint32_t size) {
  return size == InfoHeaderSize || size == V4HeaderSize || size == V5HeaderSize;
}

}  // namespace

Image DecodeBmp(std::span<const uint8_t> bytes, std::string_view name) {
  if (bytes.empty()) FailEmptyPicture(name);
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    FailPicture(name, "not a BMP picture (it does not start with \"BM\")");
  }
  const size_t sizeFieldEnd = InfoSizeAt + sizeof(uint32_t);
  if (bytes.size() < sizeFieldEnd) {
    FailPicture(name, "truncated: the BMP headers need at least " + std::to_string(sizeFieldEnd) +
                          " bytes, the file has " + std::to_string(bytes.size()));
  }
  const uint32_t infoSize = ReadU32(bytes, InfoSizeAt);
  if (!IsSupportedInfoSize(infoSize)) {
    FailPicture(name, "unsupported BMP info header of " + std::to_string(infoSize) +
                          " bytes (expected 40, 108 or 124)");
  }
  const size_t headersEnd = FileHeaderSize + infoSize;
  if (bytes.size() < headersEnd) {
    FailPicture(name, "truncated: the BMP headers need " + std::to_string(headersEnd) +
                          " bytes, the file has " + std::to_string(bytes.size()));
  }

  const int32_t width = ReadI32(bytes, WidthAt);
  const int32_t heightField = ReadI32(bytes, HeightAt);
  const uint16_t planes = ReadU16(bytes, PlanesAt);
  const uint16_t bitCount = ReadU16(bytes, BitCountAt);
  const uint32_t compression = ReadU32(bytes, CompressionAt);
  const uint32_t pixelOffset = ReadU32(bytes, PixelOffsetAt);

  if (planes != Planes) {
    FailPicture(name, "the BMP has " + std::to_string(planes) + " planes (expected 1)");
  }
  if (bitCount != BitCount) {
    FailPicture(name, "the BMP has " + std::to_string(bitCount) +
                          " bits per pixel (only 24-bit pictures are supported)");
  }
  if (compression != UncompressedRgb) {
    FailPicture(name, "the BMP uses compression " + std::to_string(compression) +
                          " (only uncompressed pictures are supported)");
  }
  // A negative height marks rows stored top to bottom. The magnitude is taken in 64 bits because
  // the most negative 32-bit value has no 32-bit opposite.
  const bool topDown = heightField < 0;
  const int64_t height = std::llabs(int64_t{heightField});
  if (width <= 0 || height == 0) {
    FailPicture(name, "the BMP has no pixels (" + std::to_string(width) + " x " +
                          std::to_string(heightField) + ")");
  }
  RequirePictureSize(name, "BMP", width, height);
  if (pixelOffset < headersEnd) {
    FailPicture(name, "the BMP pixel offset " + std::to_string(pixelOffset) +
                          " points into its headers, which end at " + std::to_string(headersEnd));
  }

  // Each row is padded to a multiple of four bytes. Everything is counted in 64 bits, where the
  // capped sizes cannot overflow, and checked against the real buffer rather than the file-size
  // field, which common writers get wrong and which is therefore ignored.
  const int64_t rowBytes = RowBytes(width);
  const int64_t pixelBytes = rowBytes * height;
  if (int64_t{pixelOffset} + pixelBytes > static_cast<int64_t>(bytes.size())) {
    FailPicture(name, "truncated: the pixel rows need " + std::to_string(pixelBytes) +
                          " bytes from offset " + std::to_string(pixelOffset) + ", the file has " +
                          std::to_string(bytes.size()));
  }

  Image image(width, static_cast<int32_t>(height));
  for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
    const uint8_t* source = bytes.data() + pixelOffset + fileRow * rowBytes;
    const int32_t y = topDown ? fileRow : static_cast<int32_t>(height) - 1 - fileRow;
    Color* target = image.Row(y);
    for (int32_t x = 0; x < width; ++x, source += BytesPerPixel) {
      target[x] = Rgb(source[2], source[1], source[0]);  // stored blue, green, red
    }
  }
  return image;
}

}  // namespace platform
