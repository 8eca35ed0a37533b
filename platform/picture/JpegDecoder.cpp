// Decodes baseline JPEG photographs through libjpeg-turbo's TurboJPEG interface.
#include <bit>
#include <limits>
#include <string>

#include "platform/picture/DecoderErrors.h"
#include "platform/picture/PictureDecoder.h"
#include "platform/picture/TurboJpegHandle.h"

namespace platform {

namespace {

// A sequential Huffman-coded scan spends at least one bit on every 8 x 8 block of each component
// it codes, and no component is sampled more coarsely than one in four pixels each way, so one
// byte of a real picture covers at most 8 blocks of 32 x 32 pixels. A header that claims more
// pixels than that belongs to a truncated file; refusing it early keeps a few damaged bytes from
// making us allocate and decode a huge picture that would be thrown away.
constexpr int64_t MaxPixelsPerByte = 8 * 32 * 32;

// Default flags: the accurate integer DCT and the smooth ("fancy") chroma upsampling, so the
// picture looks the same as in other viewers.
constexpr int DecodeFlags = 0;

// Markers are 0xFF and a code; all but a few are followed by a segment with a length.
constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StartOfImage = 0xD8;
constexpr uint8_t StartOfScan = 0xDA;
constexpr uint8_t EndOfImage = 0xD9;
// The frame headers of sequential Huffman-coded JPEGs: baseline and extended.
constexpr uint8_t BaselineFrame = 0xC0;
constexpr uint8_t ExtendedFrame = 0xC1;
// The frame headers of the other codings fill 0xC0 to 0xCF, apart from three codes that are not
// frame headers.
constexpr uint8_t FirstFrameMarker = 0xC0;
constexpr uint8_t LastFrameMarker = 0xCF;
constexpr uint8_t HuffmanTables = 0xC4;
constexpr uint8_t ReservedForExtensions = 0xC8;
constexpr uint8_t ArithmeticConditioning = 0xCC;
constexpr size_t SignatureSize = 2;
constexpr size_t SegmentLengthSize = 2;

// Our Colors are 0x00RRGGBB integers; this is the byte order in which such an integer lies in
// memory, so the library can write straight into the image.
constexpr TJPF PixelFormat = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
constexpr Color ColorMask = 0x00FFFFFF;

bool IsFrameMarker(uint8_t marker) {
  return marker >= FirstFrameMarker && marker <= LastFrameMarker && marker != HuffmanTables &&
         marker != ReservedForExtensions && marker != ArithmeticConditioning;
}

// Walks the marker segments in front of the frame header and refuses every coding but baseline
// and extended sequential Huffman. Progressive files can repeat cheap scans over a large picture
// without limit, and arithmetic coding defeats the size check above; the pictures of this
// program are baseline. A stream that ends before its frame header is left to the library,
// which explains it better.
void RequireSequentialHuffman(std::span<const uint8_t> bytes, std::string_view name) {
  size_t at = SignatureSize;
  while (at < bytes.size()) {
    if (bytes[at] != MarkerPrefix) {
      FailPicture(name, "damaged JPEG header (no marker at offset " + std::to_string(at) + ")");
    }
    while (at < bytes.size() && bytes[at] == MarkerPrefix) ++at;  // fill bytes
    if (at >= bytes.size()) return;
    const uint8_t marker = bytes[at++];
    if (marker == BaselineFrame || marker == ExtendedFrame) return;
    if (IsFrameMarker(marker)) {
      FailPicture(name, "only baseline JPEG pictures are supported (this one has frame marker " +
                            HexByte(marker) + ")");
    }
    if (marker == StartOfScan || marker == EndOfImage) return;
    if (at + SegmentLengthSize > bytes.size()) return;
    // The segment length is big-endian and counts its own two bytes.
    const size_t length = (size_t{bytes[at]} << 8) | bytes[at + 1];
    if (length < SegmentLengthSize) {
      FailPicture(name, "damaged JPEG header (segment length " + std::to_string(length) +
                            " at offset " + std::to_string(at) + ")");
    }
    at += length;
  }
}

}  // namespace

Image DecodeJpeg(std::span<const uint8_t> bytes, std::string_view name) {
  if (bytes.empty()) FailEmptyPicture(name);
  // The library counts bytes in an unsigned long, which is narrower than size_t on some systems.
  if constexpr (sizeof(unsigned long) < sizeof(size_t)) {
    if (bytes.size() > std::numeric_limits<unsigned long>::max()) {
      FailPicture(name, "the JPEG file is too large");
    }
  }
  const auto size = static_cast<unsigned long>(bytes.size());

  TurboJpegHandle handle(tjInitDecompress());
  if (!handle) FailPicture(name, "cannot start the JPEG decoder (" + TurboJpegError(handle) + ")");

  // The header call succeeds without setting the size for a stream that holds only tables, so
  // the size starts at zero and is checked below.
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes.data(), size, &width, &height, &subsampling,
                          &colorspace) != 0) {
    const bool hasSignature =
        bytes.size() >= SignatureSize && bytes[0] == MarkerPrefix && bytes[1] == StartOfImage;
    FailPicture(name, std::string(hasSignature ? "damaged JPEG header (" : "not a JPEG picture (") +
                          TurboJpegError(handle) + ")");
  }
  if (width <= 0 || height <= 0) {
    FailPicture(name, "the JPEG holds no picture (" + std::to_string(width) + " x " +
                          std::to_string(height) + ")");
  }
  RequirePictureSize(name, "JPEG", width, height);
  RequireSequentialHuffman(bytes, name);
  const int64_t pixels = int64_t{width} * height;
  const auto minimumSize =
      static_cast<uint64_t>((pixels + MaxPixelsPerByte - 1) / MaxPixelsPerByte);
  if (size < minimumSize) {
    FailPicture(name, "truncated: a " + std::to_string(width) + " x " + std::to_string(height) +
                          " JPEG needs at least " + std::to_string(minimumSize) +
                          " bytes, the file has " + std::to_string(size));
  }

  Image image(width, height);
  auto* target = reinterpret_cast<unsigned char*>(image.Row(0));
  const int pitch = width * tjPixelSize[PixelFormat];
  // Any failure counts, warnings included: the library reports damaged or missing entropy data
  // only as a warning and fills the rest of the picture with grey, and a half picture must never
  // reach the screen as if it were the real one.
  if (tjDecompress2(handle.get(), bytes.data(), size, target, width, pitch, height, PixelFormat,
                    DecodeFlags) != 0) {
    const bool warning = tjGetErrorCode(handle.get()) == TJERR_WARNING;
    FailPicture(name, std::string(warning ? "damaged JPEG data (" : "cannot decode the JPEG (") +
                          TurboJpegError(handle) + ")");
  }
  // The library fills the unused byte with 0xFF; a Color keeps it zero.
  for (int32_t y = 0; y < height; ++y) {
    Color* row = image.Row(y);
    for (int32_t x = 0; x < width; ++x) row[x] &= ColorMask;
  }
  return image;
}

}  // namespace platform
