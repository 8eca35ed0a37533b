// Encodes pictures as baseline JPEG files through TurboJPEG, as the floor photograph is stored.
#include "tools/encoders/JpegEncoder.h"

#include <stdexcept>
#include <string>

namespace tools {

platform::TurboJpegHandle StartTurboJpeg(tjhandle handle) {
  platform::TurboJpegHandle owned(handle);
  if (!owned)
    throw std::runtime_error("cannot start TurboJPEG: " + platform::TurboJpegError(owned));
  return owned;
}

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  const platform::TurboJpegHandle compressor = StartTurboJpeg(tjInitCompress());
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (tjCompress2(compressor.get(), image.Bytes().data(), image.Width(), 0, image.Height(),
                  TJPF_RGB, &buffer, &size, TJSAMP_420, quality, 0) != 0) {
    tjFree(buffer);
    throw std::runtime_error("cannot encode a " + std::to_string(image.Width()) + " x " +
                             std::to_string(image.Height()) +
                             " JPEG: " + platform::TurboJpegError(compressor));
  }
  std::vector<uint8_t> bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
}

}  // namespace tools
