// An empty private directory for XDG_RUNTIME_DIR (mode 700), removed again with all it holds.
#include "harness/RuntimeDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace harness {

RuntimeDirectory::RuntimeDirectory(std::string_view prefix) {
  std::string path =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp makes the directory with mode 700, which Wayland compositors insist on.
  if (mkdtemp(path.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make " + path);
  }
  Path_ = path;
}

RuntimeDirectory::~RuntimeDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(Path_, ignored);
}

}  // namespace harness
