// The target of a Windows shortcut (.lnk), read from the file as Explorer would follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace windows_e2e {

// The local path a shell link points at (its LinkInfo's LocalBasePath, as "C:\..."); nothing
// when the bytes are no shell link or it names no local path.
std::optional<std::string> ShellLinkTarget(std::span<const uint8_t> link);

}  // namespace windows_e2e
