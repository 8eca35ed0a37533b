// Encodes images as PNG files, for screenshots and icons: our rows and filters, compressed by zlib.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/Image.h"

namespace tools {

enum class PngChannels {
  Rgb,   // the colour only; the top byte of each pixel is ignored
  Rgba,  // the top byte of each pixel is its alpha (0xAARRGGBB)
};

// The PNG file of `image`: 8 bits per channel, each row filtered and the whole compressed by
// zlib, the same bytes for the same image with the same zlib; empty if zlib fails.
std::vector<uint8_t> EncodePng(const platform::Image& image, PngChannels channels);

// Writes EncodePng's bytes to `path`; returns whether the whole file was written.
bool WritePng(const platform::Image& image, const std::filesystem::path& path,
              PngChannels channels = PngChannels::Rgb);

}  // namespace tools
