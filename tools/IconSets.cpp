// Writes the program's icons in every size each place that shows them asks for: the desktop's
// icon theme, the Windows executable and the window itself.
#include "tools/IconSets.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/IconSet.h"
#include "platform/core/SquareIcons.h"
#include "tools/AssetFiles.h"
#include "tools/encoders/IcoEncoder.h"
#include "tools/encoders/PngEncoder.h"

namespace tools {

namespace {

// The edge lengths of the PNG icons the program installs into the desktop's hicolor icon theme:
// the sizes desktops ask the theme for, from menus and title bars (16, 24, 32) to software
// centres (128, 256).
constexpr std::array<int, 7> MenuIconSizes{16, 24, 32, 48, 64, 128, 256};

// The sizes in the executable's icon, each drawn from the sprite rather than left for Windows to
// shrink: the title bar's and task bar's small icon and Explorer's large one at 100 %, 125 %,
// 150 % and 200 % (16, 20, 24, 32; 32, 40, 48, 64), and Explorer's bigger views up to 256.
constexpr std::array<int, 10> WindowsIconSizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

}  // namespace

void WriteMenuIcons(const std::filesystem::path& iconDir, const platform::Image& square) {
  for (const int size : MenuIconSizes) {
    const std::vector<uint8_t> png =
        EncodePng(platform::BoxResample(square, size), PngChannels::Rgba);
    if (png.empty()) throw std::runtime_error("zlib cannot compress an icon");
    WriteFile(iconDir / ("masked-sprite-" + std::to_string(size) + ".png"), png);
  }
}

void WriteWindowsIcon(const std::filesystem::path& iconDir, const platform::Image& square) {
  std::vector<platform::Image> images;
  for (const int size : WindowsIconSizes) images.push_back(platform::BoxResample(square, size));
  EnsureDirectory(iconDir / "windows");
  WriteFile(iconDir / "windows" / "masked-sprite.ico", EncodeIco(images));
}

// The square icons the program gives its window in every size window managers pick from, packed
// as it embeds and hands them on; made here because the sprite and mask they come from never
// change, so the program does no resampling as it starts.
void WriteWindowIcons(const std::filesystem::path& outDir, const platform::Image& square) {
  std::vector<platform::Image> icons;
  for (const int32_t size : platform::WindowIconSizes)
    icons.push_back(platform::BoxResample(square, size));
  WriteFile(outDir / "icons.bin", platform::PackIcons(icons));
}

}  // namespace tools
