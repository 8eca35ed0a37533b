// libFuzzer entry point that feeds arbitrary bytes to every picture decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/picture/PictureDecoder.h"

namespace {

constexpr std::string_view PictureName = "fuzz-input";
constexpr platform::Color ColorMask = 0x00FFFFFF;

// A decoded picture must be one the rest of the toolkit can trust: a real size and Colors whose
// unused top byte is zero. A breach is a bug even without a crash, so it aborts for the fuzzer.
void CheckPicture(const platform::Image& image) {
  if (image.Width() <= 0 || image.Height() <= 0) std::abort();
  for (int32_t y = 0; y < image.Height(); ++y) {
    const platform::Color* row = image.Row(y);
    for (int32_t x = 0; x < image.Width(); ++x) {
      if ((row[x] & ~ColorMask) != 0) std::abort();
    }
  }
}

// A clear refusal is the expected answer to most inputs. Every other exception escapes on purpose
// so that libFuzzer reports it as a crash with the input that caused it.
template <typename Decoder>
void TryDecoder(Decoder decode, std::span<const uint8_t> bytes) {
  try {
    CheckPicture(decode(bytes, PictureName));
  } catch (const platform::PictureError&) {
  } catch (const std::length_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  TryDecoder(platform::DecodePicture, bytes);
  // Called directly, each decoder also meets the other format and bytes of no format at all.
  TryDecoder(platform::DecodeJpeg, bytes);
  TryDecoder(platform::DecodeBmp, bytes);
  return 0;
}
