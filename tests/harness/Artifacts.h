// Pictures kept for a human to look at, such as the screenshots of a failed test, as PNG files.
#pragma once

#include <filesystem>

#include "platform/core/Image.h"

namespace harness {

// Writes the image to `path`, making its folder first; returns whether the whole file was
// written.
bool SavePicture(const platform::Image& image, const std::filesystem::path& path);

}  // namespace harness
