// Paints the sprite, its mask and the square icon made of the two.
#include "tools/painter/SpritePainter.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tools {

namespace {

using assets::Black;
using assets::White;
constexpr Rgb SpriteColour = assets::Sprite;

// The sprite is a filled ellipse. The columns it covers in the rows above its middle are listed
// here as drawn (they are not quite what a formula gives: row 31 reaches one column further
// right), and the rows below the middle mirror them.
struct RowRun {
  int Row;
  int First;
  int Last;
};

constexpr int EllipseTopRow = 15;
constexpr int EllipseBottomRow = 94;
constexpr int EllipseMirrorSum = EllipseTopRow + EllipseBottomRow;  // row r matches row 109 - r

constexpr std::array<RowRun, 40> UpperEllipseRuns{{
    {15, 54, 63}, {16, 49, 68}, {17, 46, 71}, {18, 44, 73}, {19, 42, 75}, {20, 40, 77},
    {21, 38, 79}, {22, 37, 80}, {23, 36, 81}, {24, 35, 82}, {25, 34, 83}, {26, 33, 84},
    {27, 32, 85}, {28, 31, 86}, {29, 30, 87}, {30, 29, 88}, {31, 29, 89}, {32, 28, 89},
    {33, 27, 90}, {34, 27, 90}, {35, 26, 91}, {36, 26, 91}, {37, 25, 92}, {38, 25, 92},
    {39, 24, 93}, {40, 24, 93}, {41, 23, 94}, {42, 23, 94}, {43, 23, 94}, {44, 23, 94},
    {45, 22, 95}, {46, 22, 95}, {47, 22, 95}, {48, 22, 95}, {49, 22, 95}, {50, 21, 96},
    {51, 21, 96}, {52, 21, 96}, {53, 21, 96}, {54, 21, 96},
}};

// The run of sprite-colour columns in a row counted from the top, if the row has one.
std::optional<RowRun> EllipseRun(int row) {
  if (row < EllipseTopRow || row > EllipseBottomRow) return std::nullopt;
  const int upperRow = std::min(row, EllipseMirrorSum - row);
  const RowRun& run = UpperEllipseRuns[upperRow - EllipseTopRow];
  return RowRun{row, run.First, run.Last};
}

bool IsSpritePixel(int column, int row) {
  const auto run = EllipseRun(row);
  return run && column >= run->First && column <= run->Last;
}

}  // namespace

RgbImage MakeSprite() {
  RgbImage image(SpriteWidth, SpriteHeight);
  for (int y = 0; y < SpriteHeight; ++y)
    for (int x = 0; x < SpriteWidth; ++x)
      image.Set(x, y, IsSpritePixel(x, y) ? SpriteColour : Black);
  return image;
}

RgbImage MakeMask() {
  RgbImage image(SpriteWidth, SpriteHeight);
  for (int y = 0; y < SpriteHeight; ++y)
    for (int x = 0; x < SpriteWidth; ++x) image.Set(x, y, IsSpritePixel(x, y) ? Black : White);
  return image;
}

platform::Image MakeSquareIcon(const RgbImage& sprite, const RgbImage& mask) {
  const int side = std::max(sprite.Width(), sprite.Height());
  const int left = (side - sprite.Width()) / 2;
  const int top = (side - sprite.Height()) / 2;
  platform::Image icon(side, side, 0);
  for (int y = 0; y < sprite.Height(); ++y) {
    for (int x = 0; x < sprite.Width(); ++x) {
      if (mask.At(x, y) != Black) continue;
      const Rgb colour = sprite.At(x, y);
      icon.Set(left + x, top + y,
               0xFF000000u | platform::Rgb(colour.Red, colour.Green, colour.Blue));
    }
  }
  return icon;
}

}  // namespace tools
