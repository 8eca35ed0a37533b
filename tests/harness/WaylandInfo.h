// The tool the harness's own checks list a Wayland compositor's globals with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace harness {

// wayland-utils' wayland-info, or the weston-info that weston before 14 shipped in its place;
// nothing when neither is installed.
inline std::optional<std::string> WaylandInfoTool() {
  for (const char* tool : {"wayland-info", "weston-info"}) {
    if (std::filesystem::exists(std::filesystem::path("/usr/bin") / tool)) return tool;
  }
  return std::nullopt;
}

}  // namespace harness
