// Pictures kept for a human to look at, such as the screenshots of a failed test, as PNG files.
#include "harness/Artifacts.h"

#include <system_error>

#include "tools/encoders/PngEncoder.h"

namespace harness {

bool SavePicture(const platform::Image& image, const std::filesystem::path& path) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  return !error && tools::WritePng(image, path);
}

}  // namespace harness
