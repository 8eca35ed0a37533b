// Chooses the decoder for a picture by the signature in its first bytes.
#include "platform/picture/PictureDecoder.h"
#include "platform/picture/DecoderErrors.h"

#include <algorithm>
#include <array>
#include <string>

namespace platform {

namespace {

constexpr std::array<uint8_t, 2> JpegSignature = {0xFF, 0xD8};
constexpr std::array<uint8_t, 2> BmpSignature = {'B', 'M'};

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

Image DecodePicture(std::span<const uint8_t> bytes, std::string_view name) {
  if (StartsWith(bytes, JpegSignature)) return DecodeJpeg(bytes, name);
  if (StartsWith(bytes, BmpSignature)) return DecodeBmp(bytes, name);

  if (bytes.empty()) FailEmptyPicture(name);
  // The first bytes are what someone looking at the file needs to tell what it really is.
  std::string start = HexByte(bytes[0]);
  if (bytes.size() > 1) start += ' ' + HexByte(bytes[1]);
  FailPicture(name, "not a JPEG or BMP picture (starts with " + start + ")");
}

}  // namespace platform
