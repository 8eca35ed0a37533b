// An empty private directory for XDG_RUNTIME_DIR (mode 700), removed again with all it holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harness {

class RuntimeDirectory {
 public:
  // A directory named after `prefix` in the temporary directory; throws std::system_error
  // when none can be made.
  explicit RuntimeDirectory(std::string_view prefix = "masked-sprite-run");
  ~RuntimeDirectory();
  RuntimeDirectory(const RuntimeDirectory&) = delete;
  RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

  const std::filesystem::path& Path() const { return Path_; }
  // "XDG_RUNTIME_DIR=...", for a child's environment.
  std::string Variable() const { return "XDG_RUNTIME_DIR=" + Path_.string(); }

 private:
  std::filesystem::path Path_;
};

}  // namespace harness
