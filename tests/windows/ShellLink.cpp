// The target of a Windows shortcut (.lnk), read from the file as Explorer would follow it.
#include "windows/ShellLink.h"

#include <algorithm>

namespace windows_e2e {

namespace {

// The layout of [MS-SHLLINK]: a header of 76 bytes, then an optional list of item ids, then an
// optional LinkInfo structure, which holds the target's local path.
constexpr size_t HeaderSize = 0x4C;
constexpr size_t FlagsOffset = 0x14;
constexpr uint32_t HasLinkTargetIdList = 0x1;
constexpr uint32_t HasLinkInfo = 0x2;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x1;
constexpr size_t LinkInfoFlagsOffset = 8;
constexpr size_t LocalBasePathOffsetOffset = 16;

std::optional<uint32_t> Read(std::span<const uint8_t> bytes, size_t at, size_t size) {
  if (at > bytes.size() || bytes.size() - at < size) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace

std::optional<std::string> ShellLinkTarget(std::span<const uint8_t> link) {
  if (Read(link, 0, 4) != HeaderSize) return std::nullopt;
  const std::optional<uint32_t> flags = Read(link, FlagsOffset, 4);
  if (!flags || (*flags & HasLinkInfo) == 0) return std::nullopt;
  size_t at = HeaderSize;
  if ((*flags & HasLinkTargetIdList) != 0) {
    const std::optional<uint32_t> listSize = Read(link, at, 2);
    if (!listSize) return std::nullopt;
    at += 2 + *listSize;
  }
  const std::optional<uint32_t> infoSize = Read(link, at, 4);
  const std::optional<uint32_t> infoFlags = Read(link, at + LinkInfoFlagsOffset, 4);
  const std::optional<uint32_t> pathOffset = Read(link, at + LocalBasePathOffsetOffset, 4);
  if (!infoSize || !infoFlags || !pathOffset || (*infoFlags & VolumeIdAndLocalBasePath) == 0 ||
      *pathOffset >= *infoSize || at + *infoSize > link.size()) {
    return std::nullopt;
  }
  const auto info = link.subspan(at, *infoSize);
  const auto path = info.subspan(*pathOffset);
  const auto end = std::find(path.begin(), path.end(), uint8_t{0});
  if (end == path.end() || end == path.begin()) return std::nullopt;
  return std::string(path.begin(), end);
}

}  // namespace windows_e2e
