// An empty private directory for XDG_RUNTIME_DIR (mode 700), removed again with all it holds.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

class RuntimeDirectory {
 public:
  // Throws std::system_error when no directory can be made.
  RuntimeDirectory();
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
