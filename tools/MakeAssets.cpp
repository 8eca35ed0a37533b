// Writes the floor photograph, sprite and mask pictures and the icons, the same bytes every run.
#include <exception>
#include <filesystem>
#include <iostream>

#include "assets/Palette.h"
#include "tools/AssetFiles.h"
#include "tools/IconSets.h"
#include "tools/encoders/BmpEncoder.h"
#include "tools/encoders/JpegEncoder.h"
#include "tools/encoders/XpmEncoder.h"
#include "tools/painter/FloorPainter.h"
#include "tools/painter/SpritePainter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "make-assets") << " OUTDIR ICONDIR\n";
    return 1;
  }
  try {
    const std::filesystem::path outDir = argv[1];
    const std::filesystem::path iconDir = argv[2];
    tools::EnsureDirectory(outDir);
    tools::EnsureDirectory(iconDir);

    const std::vector<uint8_t> floor =
        tools::EncodeJpeg(tools::PaintFloor(), tools::FloorJpegQuality);
    tools::CheckFloorHasNoSpriteColour(floor);
    tools::WriteFile(outDir / "floor.jpg", floor);

    const tools::RgbImage sprite = tools::MakeSprite();
    const tools::RgbImage mask = tools::MakeMask();
    tools::WriteFile(outDir / "sprite.bmp", tools::EncodeBmp(sprite));
    tools::WriteFile(outDir / "mask.bmp", tools::EncodeBmp(mask));
    tools::WriteFile(iconDir / "masked-sprite.xpm",
                     tools::EncodeXpm(sprite, assets::Sprite, "masked_sprite"));
    const platform::Image square = tools::MakeSquareIcon(sprite, mask);
    tools::WriteMenuIcons(iconDir, square);
    tools::WriteWindowsIcon(iconDir, square);
    tools::WriteWindowIcons(outDir, square);
  } catch (const std::exception& error) {
    std::cerr << "make-assets: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
