// Writes the program's icons in every size each place that shows them asks for: the desktop's
// icon theme, the Windows executable and the window itself.
#pragma once

#include <filesystem>

#include "platform/core/Image.h"

namespace tools {

// masked-sprite-16.png and its larger siblings in `iconDir`, installed as the hicolor theme's.
void WriteMenuIcons(const std::filesystem::path& iconDir, const platform::Image& square);
// windows/masked-sprite.ico in `iconDir`, which the Windows build puts into the executable.
void WriteWindowsIcon(const std::filesystem::path& iconDir, const platform::Image& square);
// icons.bin in `outDir`, the icons the program gives its window.
void WriteWindowIcons(const std::filesystem::path& outDir, const platform::Image& square);

}  // namespace tools
