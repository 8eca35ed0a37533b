// Writes the floor photograph, sprite and mask pictures and the icons, the same bytes every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/Palette.h"
#include "platform/core/IconSet.h"
#include "platform/core/Image.h"
#include "platform/core/SquareIcons.h"
#include "platform/picture/BmpLayout.h"
#include "platform/picture/TurboJpegHandle.h"
#include "tools/Png.h"

namespace {

// The sprite and mask bitmaps: 125 x 113 pixels, 24 bits per pixel, rows padded to 4 bytes.
constexpr int SpriteWidth = 125;
constexpr int SpriteHeight = 113;
constexpr int BmpPixelOffset = static_cast<int>(platform::bmp::HeadersSize);
constexpr int BmpBytesPerPixel = static_cast<int>(platform::bmp::BytesPerPixel);
constexpr int BmpRowSize = static_cast<int>(platform::bmp::RowBytes(SpriteWidth));
constexpr int BmpImageSize = BmpRowSize * SpriteHeight;
constexpr int BmpFileSize = BmpPixelOffset + BmpImageSize;
static_assert(BmpRowSize == 376 && BmpImageSize == 42488 && BmpFileSize == 42542);

// The floor photograph and how it is encoded.
constexpr int FloorWidth = 518;
constexpr int FloorHeight = 372;
constexpr int FloorJpegQuality = 90;
constexpr uint64_t FloorSeed = 0x5eed'f100'12a1'3e00ULL;

using Rgb = assets::Rgb8;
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

// A picture held top row first, three bytes per pixel in red-green-blue order.
class RgbImage {
 public:
  RgbImage(int width, int height)
      : Width_(width), Height_(height), Pixels_(static_cast<size_t>(width) * height * 3) {}

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  const std::vector<uint8_t>& Bytes() const { return Pixels_; }

  Rgb At(int x, int y) const {
    const size_t i = Index(x, y);
    return {Pixels_[i], Pixels_[i + 1], Pixels_[i + 2]};
  }
  void Set(int x, int y, Rgb colour) {
    const size_t i = Index(x, y);
    Pixels_[i] = colour.Red;
    Pixels_[i + 1] = colour.Green;
    Pixels_[i + 2] = colour.Blue;
  }

 private:
  size_t Index(int x, int y) const { return (static_cast<size_t>(y) * Width_ + x) * 3; }

  int Width_;
  int Height_;
  std::vector<uint8_t> Pixels_;
};

RgbImage MakeSprite() {
  RgbImage image(SpriteWidth, SpriteHeight);
  for (int y = 0; y < SpriteHeight; ++y)
    for (int x = 0; x < SpriteWidth; ++x)
      image.Set(x, y, IsSpritePixel(x, y) ? SpriteColour : Black);
  return image;
}

// The mask is white where the sprite is to be transparent and black under its opaque pixels, so
// that an AND with the mask followed by an OR with the sprite paints the sprite over anything.
RgbImage MakeMask() {
  RgbImage image(SpriteWidth, SpriteHeight);
  for (int y = 0; y < SpriteHeight; ++y)
    for (int x = 0; x < SpriteWidth; ++x) image.Set(x, y, IsSpritePixel(x, y) ? Black : White);
  return image;
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An uncompressed 24-bit Windows BMP, bottom row first, with a BITMAPINFOHEADER.
std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
  if (image.Width() != SpriteWidth || image.Height() != SpriteHeight)
    throw std::logic_error("the bitmap writer is laid out for the sprite's size only");
  std::vector<uint8_t> out;
  out.reserve(BmpFileSize);
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, BmpFileSize, 4);
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, BmpPixelOffset, 4);

  PutLittleEndian(out, platform::bmp::InfoHeaderSize, 4);
  PutLittleEndian(out, SpriteWidth, 4);
  PutLittleEndian(out, SpriteHeight, 4);  // positive height: bottom-up rows
  PutLittleEndian(out, platform::bmp::Planes, 2);
  PutLittleEndian(out, platform::bmp::BitCount, 2);
  PutLittleEndian(out, platform::bmp::UncompressedRgb, 4);
  PutLittleEndian(out, BmpImageSize, 4);
  PutLittleEndian(out, 0, 4);  // horizontal resolution
  PutLittleEndian(out, 0, 4);  // vertical resolution
  PutLittleEndian(out, 0, 4);  // colours used
  PutLittleEndian(out, 0, 4);  // important colours

  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb colour = image.At(x, y);
      out.push_back(colour.Blue);
      out.push_back(colour.Green);
      out.push_back(colour.Red);
    }
    for (int fill = image.Width() * BmpBytesPerPixel; fill < BmpRowSize; ++fill) out.push_back(0);
  }
  if (out.size() != static_cast<size_t>(BmpFileSize))
    throw std::logic_error("the bitmap came out at " + std::to_string(out.size()) + " bytes");
  return out;
}

// A colour as XPM writes it, "#RRGGBB".
std::string HexColour(Rgb colour) {
  constexpr char Digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const uint8_t channel : {colour.Red, colour.Green, colour.Blue}) {
    text += Digits[channel >> 4];
    text += Digits[channel & 0xF];
  }
  return text;
}

// The icon: the sprite with its black surround transparent, as an XPM that C code can include.
std::string EncodeXpm(const RgbImage& sprite) {
  constexpr char TransparentKey = '.';
  constexpr char SpriteKey = 'X';
  std::string out = "/* XPM */\nstatic const char *masked_sprite[] = {\n";
  out +=
      "\"" + std::to_string(sprite.Width()) + " " + std::to_string(sprite.Height()) + " 2 1\",\n";
  out += std::string("\"") + TransparentKey + " c None\",\n";
  out += std::string("\"") + SpriteKey + " c " + HexColour(SpriteColour) + "\",\n";
  for (int y = 0; y < sprite.Height(); ++y) {
    out += '"';
    for (int x = 0; x < sprite.Width(); ++x)
      out += sprite.At(x, y) == SpriteColour ? SpriteKey : TransparentKey;
    out += y + 1 < sprite.Height() ? "\",\n" : "\"\n";
  }
  out += "};\n";
  return out;
}

// --- The floor photograph -------------------------------------------------------------------

// A small permuted congruential generator. Its output is fixed by its definition here, unlike the
// standard distributions, whose results differ between library implementations.
class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed) : State_(0) {
    Next();
    State_ += seed;
    Next();
  }

  uint32_t Next() {
    const uint64_t old = State_;
    State_ = old * 6364136223846793005ULL + Increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
  }

  // A number in [0, 1).
  double Uniform() { return Next() / 4294967296.0; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

 private:
  static constexpr uint64_t Increment = 1442695040888963407ULL;
  uint64_t State_;
};

// Hash-based lattice noise: the same coordinates always give the same value, whatever order the
// pixels are painted in.
double LatticeValue(int x, int y, uint32_t salt) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               salt * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h / 4294967295.0;
}

double SmoothNoise(double x, double y, uint32_t salt) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx);
  const double sy = ty * ty * (3 - 2 * ty);
  const double top = std::lerp(LatticeValue(ix, iy, salt), LatticeValue(ix + 1, iy, salt), sx);
  const double bottom =
      std::lerp(LatticeValue(ix, iy + 1, salt), LatticeValue(ix + 1, iy + 1, salt), sx);
  return std::lerp(top, bottom, sy);
}

// Several octaves of noise summed, for clouds and bark; the result lies in [0, 1].
double FractalNoise(double x, double y, int octaves, uint32_t salt) {
  double sum = 0;
  double weight = 1;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * SmoothNoise(x, y, salt + i);
    total += weight;
    weight *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / total;
}

struct Colour {
  double Red;
  double Green;
  double Blue;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {std::lerp(a.Red, b.Red, t), std::lerp(a.Green, b.Green, t), std::lerp(a.Blue, b.Blue, t)};
}

Colour Scale(const Colour& c, double factor) {
  return {c.Red * factor, c.Green * factor, c.Blue * factor};
}

struct Point {
  double X;
  double Y;
};

// A canvas of floating-point colours on which the photograph is painted before it is quantised.
class Canvas {
 public:
  Canvas(int width, int height)
      : Width_(width), Height_(height), Pixels_(static_cast<size_t>(width) * height) {}

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  Colour& At(int x, int y) { return Pixels_[static_cast<size_t>(y) * Width_ + x]; }

  void Blend(int x, int y, const Colour& colour, double coverage) {
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_ || coverage <= 0) return;
    Colour& pixel = At(x, y);
    pixel = Mix(pixel, colour, std::min(coverage, 1.0));
  }

  // A stroke from a to b whose radius changes from radiusA to radiusB, with soft edges.
  void Stroke(Point a, Point b, double radiusA, double radiusB, const Colour& colour,
              double opacity = 1.0) {
    const double reach = std::max(radiusA, radiusB) + 1;
    const int left = static_cast<int>(std::floor(std::min(a.X, b.X) - reach));
    const int right = static_cast<int>(std::ceil(std::max(a.X, b.X) + reach));
    const int top = static_cast<int>(std::floor(std::min(a.Y, b.Y) - reach));
    const int bottom = static_cast<int>(std::ceil(std::max(a.Y, b.Y) + reach));
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double lengthSquared = dx * dx + dy * dy;
    for (int y = std::max(top, 0); y <= std::min(bottom, Height_ - 1); ++y) {
      for (int x = std::max(left, 0); x <= std::min(right, Width_ - 1); ++x) {
        const double px = x + 0.5 - a.X;
        const double py = y + 0.5 - a.Y;
        const double t =
            lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
        const double distance = std::hypot(px - t * dx, py - t * dy);
        const double radius = std::lerp(radiusA, radiusB, t);
        Blend(x, y, colour, std::clamp(radius - distance + 0.5, 0.0, 1.0) * opacity);
      }
    }
  }

  void Disc(Point centre, double radius, const Colour& colour, double opacity = 1.0) {
    Stroke(centre, centre, radius, radius, colour, opacity);
  }

 private:
  int Width_;
  int Height_;
  std::vector<Colour> Pixels_;
};

// The sky seen looking straight up: deep blue overhead (top of the picture), paler towards the
// horizon (bottom), with thin drifting cloud.
void PaintSky(Canvas& canvas) {
  const Colour zenith{18, 66, 168};
  const Colour horizon{132, 186, 238};
  const Colour cloud{236, 242, 250};
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const double height = static_cast<double>(y) / (canvas.Height() - 1);
      const double sideways = (x - canvas.Width() * 0.7) / canvas.Width();
      const double t = std::clamp(std::pow(height, 1.4) + 0.12 * sideways * sideways, 0.0, 1.0);
      Colour sky = Mix(zenith, horizon, t);
      // Clouds are stretched sideways and thin out overhead, as wisps of cirrus do.
      const double wisp = FractalNoise(x / 150.0, y / 55.0, 5, 11);
      const double density = std::clamp((wisp - 0.5) * 2.6, 0.0, 1.0) * (0.35 + 0.65 * height);
      sky = Mix(sky, cloud, density * 0.75);
      canvas.At(x, y) = sky;
    }
  }
}

// The trunk rises from the bottom edge, leans to the right and bends a little, and narrows
// towards the crown, as a tall trunk does when one stands at its foot and looks up.
struct Trunk {
  double BaseX = 212;
  double BaseY = FloorHeight + 6;
  double TopY = 118;
  double BaseRadius = 44;
  double TopRadius = 13;

  double Progress(double y) const { return (BaseY - y) / (BaseY - TopY); }
  double CentreX(double t) const { return BaseX + 70 * t + 22 * std::sin(t * std::numbers::pi); }
  double Radius(double t) const { return std::lerp(BaseRadius, TopRadius, std::pow(t, 0.8)); }
  Point Top() const { return {CentreX(1), TopY}; }
};

void PaintTrunk(Canvas& canvas, const Trunk& trunk) {
  const Colour bark{122, 104, 82};
  const Colour ringColour{58, 46, 36};
  const Colour sunlit{196, 176, 142};
  constexpr double RingCount = 26;
  for (int y = static_cast<int>(trunk.TopY) - 4; y < canvas.Height(); ++y) {
    const double t = trunk.Progress(y + 0.5);
    if (t < 0 || t > 1.02) continue;
    const double centre = trunk.CentreX(t);
    const double radius = trunk.Radius(std::min(t, 1.0));
    for (int x = static_cast<int>(centre - radius - 2); x <= static_cast<int>(centre + radius + 2);
         ++x) {
      const double u = (x + 0.5 - centre) / radius;  // -1 at the left edge, 1 at the right
      const double coverage = std::clamp((1 - std::abs(u)) * radius + 0.5, 0.0, 1.0);
      if (coverage <= 0) continue;
      // The sun is to the left: the left flank is lit, the right one falls into shade.
      const double normal = std::sqrt(std::max(0.0, 1 - u * u));
      const double light = std::clamp(0.25 + 0.75 * (normal * 0.55 - u * 0.45 + 0.2), 0.1, 1.0);
      // Rings of old leaf scars, curved because they wrap round the cylinder, closer together
      // higher up where the trunk is farther away.
      const double ringPhase = std::pow(t, 0.75) * RingCount + 0.12 * normal +
                               0.15 * FractalNoise(x / 9.0, y / 9.0, 2, 23);
      const double ring = std::pow(std::abs(std::sin(ringPhase * std::numbers::pi)), 6.0);
      const double grain = FractalNoise(x / 3.0, y / 14.0, 3, 31);
      Colour colour = Mix(bark, sunlit, std::clamp(light - 0.45, 0.0, 1.0));
      colour = Scale(colour, light * (0.78 + 0.4 * grain));
      colour = Mix(colour, Scale(ringColour, 0.6 + 0.5 * light), ring * 0.7);
      canvas.Blend(x, y, colour, coverage);
    }
  }
}

struct FrondStyle {
  Colour Base;
  Colour Lit;
};

// One frond: a stalk that leaves the crown in a direction and droops under its own weight, with
// leaflets on both sides that are longest in the middle of the frond.
void PaintFrond(Canvas& canvas, Pcg32& random, Point start, double angle, double length,
                const FrondStyle& style) {
  // Seen from below, fronds that reach back towards the camera are foreshortened.
  length *= 1 - 0.5 * std::max(0.0, std::sin(angle));
  constexpr double Step = 3.0;
  const double droop = random.Uniform(0.0012, 0.0042);  // turn towards the ground per pixel
  const double leafletLength = random.Uniform(0.24, 0.32) * length;
  const double spread = random.Uniform(0.75, 1.05);  // leaflet angle off the stalk, in radians
  const double sideBias = random.Uniform(0.75, 1.0);
  const double brightness = random.Uniform(0.7, 1.15);
  Point position = start;
  double heading = angle;
  int stepIndex = 0;
  for (double travelled = 0; travelled < length; travelled += Step, ++stepIndex) {
    // Gravity pulls the heading towards straight down in the picture.
    const double down = std::numbers::pi / 2;
    const double turn = std::remainder(down - heading, 2 * std::numbers::pi);
    heading += std::clamp(turn, -1.0, 1.0) * droop * Step;
    const Point next{position.X + Step * std::cos(heading), position.Y + Step * std::sin(heading)};
    const double along = travelled / length;
    const double stalkRadius = std::lerp(3.2, 0.7, along);
    canvas.Stroke(position, next, stalkRadius, stalkRadius * 0.97,
                  Scale(style.Base, 0.75 * brightness));

    // Leaflets start a little way out from the crown and sprout in pairs every few pixels.
    if (along > 0.06 && stepIndex % 2 == 0) {
      const double profile =
          std::pow(std::sin(std::numbers::pi * std::min(1.0, along * 1.08)), 0.6);
      for (int side = -1; side <= 1; side += 2) {
        const double reach =
            leafletLength * profile * (side < 0 ? sideBias : 1.0) * random.Uniform(0.8, 1.1);
        if (reach < 3) continue;
        const double leafAngle = heading + side * spread * random.Uniform(0.85, 1.15);
        const double lit = std::clamp(random.Uniform(-0.4, 1.0), 0.0, 1.0);
        const Colour colour =
            Scale(Mix(style.Base, style.Lit, lit * lit), brightness * random.Uniform(0.8, 1.1));
        // Each leaflet is drawn as two strokes that bend towards the ground at the tip.
        const Point middle{next.X + 0.55 * reach * std::cos(leafAngle),
                           next.Y + 0.55 * reach * std::sin(leafAngle)};
        const double tipAngle =
            leafAngle +
            std::clamp(std::remainder(down - leafAngle, 2 * std::numbers::pi), -0.35, 0.35);
        const Point tip{middle.X + 0.45 * reach * std::cos(tipAngle),
                        middle.Y + 0.45 * reach * std::sin(tipAngle)};
        const double width = std::lerp(2.6, 1.2, along);
        canvas.Stroke(next, middle, width * 0.8, width, colour);
        canvas.Stroke(middle, tip, width, 0.4, colour);
        // A bright edge on some leaflets, where the sun shines through the blade.
        if (lit > 0.6)
          canvas.Stroke(next, middle, 0.5, 0.6, Mix(colour, Colour{200, 220, 120}, 0.4), 0.6);
      }
    }
    position = next;
  }
}

void PaintCrown(Canvas& canvas, Pcg32& random, const Trunk& trunk) {
  const Point top = trunk.Top();
  const FrondStyle backStyle{{22, 52, 26}, {70, 110, 44}};
  const FrondStyle frontStyle{{38, 82, 34}, {138, 170, 66}};
  constexpr int BackFronds = 9;
  constexpr int FrontFronds = 12;
  // The fronds behind are darker: they are seen through the ones in front and in their shade.
  for (int i = 0; i < BackFronds; ++i) {
    const double angle = 2 * std::numbers::pi * (i + random.Uniform(0.0, 0.6)) / BackFronds;
    PaintFrond(canvas, random, top, angle, random.Uniform(170, 260), backStyle);
  }
  // Old brown fronds hang under the crown around the trunk's top.
  for (int i = 0; i < 4; ++i) {
    const double angle = std::numbers::pi * random.Uniform(0.3, 0.7);
    // The draws are made one statement at a time: the order in which a call's arguments are
    // worked out differs between compilers, and the picture must not. The length comes first,
    // as the committed photograph was painted.
    const double length = random.Uniform(60, 95);
    const Point start{top.X + random.Uniform(-8, 8), top.Y + 4};
    PaintFrond(canvas, random, start, angle, length, FrondStyle{{92, 74, 42}, {150, 124, 72}});
  }
  for (int i = 0; i < FrontFronds; ++i) {
    const double angle = 2 * std::numbers::pi * (i + random.Uniform(0.0, 0.7)) / FrontFronds + 0.2;
    const double length = random.Uniform(150, 270);
    const Point start{top.X + random.Uniform(-4, 4), top.Y + random.Uniform(-4, 4)};
    PaintFrond(canvas, random, start, angle, length, frontStyle);
  }
  // The heart of the crown with its bunch of coconuts, in the shade of the fronds.
  canvas.Disc(top, 17, {40, 44, 24});
  const Colour coconut{86, 84, 34};
  for (int i = 0; i < 7; ++i) {
    const double angle = 2 * std::numbers::pi * i / 7 + random.Uniform(-0.3, 0.3);
    const double distance = random.Uniform(7, 14);
    const Point centre{top.X + distance * std::cos(angle), top.Y + 6 + distance * std::sin(angle)};
    const double radius = random.Uniform(6.5, 8.5);
    canvas.Disc(centre, radius, Scale(coconut, random.Uniform(0.7, 1.0)));
    canvas.Disc({centre.X - radius * 0.3, centre.Y - radius * 0.3}, radius * 0.4,
                Scale(coconut, 1.5), 0.5);
  }
}

// Camera traits that make the painting read as a photograph: darker corners, a touch of blur
// and sensor noise.
RgbImage DevelopPhotograph(Canvas& canvas, Pcg32& random) {
  const int width = canvas.Width();
  const int height = canvas.Height();
  std::vector<Colour> soft(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Colour sum{0, 0, 0};
      double weightSum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = std::clamp(x + dx, 0, width - 1);
          const int sy = std::clamp(y + dy, 0, height - 1);
          const double weight = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
          const Colour& c = canvas.At(sx, sy);
          sum = {sum.Red + weight * c.Red, sum.Green + weight * c.Green,
                 sum.Blue + weight * c.Blue};
          weightSum += weight;
        }
      }
      soft[static_cast<size_t>(y) * width + x] = Scale(sum, 1 / weightSum);
    }
  }

  RgbImage photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double nx = (x - width / 2.0) / (width / 2.0);
      const double ny = (y - height / 2.0) / (height / 2.0);
      const double vignette = 1 - 0.16 * (nx * nx + ny * ny);
      const Colour& c = soft[static_cast<size_t>(y) * width + x];
      const double grain = random.Uniform(-5, 5);
      const auto channel = [&](double value, double jitter) {
        return static_cast<uint8_t>(
            std::clamp(std::lround(value * vignette + grain + jitter), 0L, 255L));
      };
      Rgb pixel{channel(c.Red, random.Uniform(-2, 2)), channel(c.Green, random.Uniform(-2, 2)),
                channel(c.Blue, random.Uniform(-2, 2))};
      // Nothing of the scene is saturated pink, but keep the sprite colour out of the photograph
      // whatever the painting does, so that the composited sprite is always told from the floor.
      if (pixel == SpriteColour) pixel.Blue = 127;
      photo.Set(x, y, pixel);
    }
  }
  return photo;
}

RgbImage PaintFloor() {
  Pcg32 random(FloorSeed);
  Canvas canvas(FloorWidth, FloorHeight);
  const Trunk trunk;
  PaintSky(canvas);
  PaintTrunk(canvas, trunk);
  PaintCrown(canvas, random, trunk);
  return DevelopPhotograph(canvas, random);
}

// A TurboJPEG handle for the length of one encode or decode.
platform::TurboJpegHandle StartTurboJpeg(tjhandle handle) {
  platform::TurboJpegHandle owned(handle);
  if (!owned)
    throw std::runtime_error("cannot start TurboJPEG: " + platform::TurboJpegError(owned));
  return owned;
}

// A baseline JFIF JPEG with 4:2:0 chroma subsampling.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image) {
  const platform::TurboJpegHandle compressor = StartTurboJpeg(tjInitCompress());
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (tjCompress2(compressor.get(), image.Bytes().data(), image.Width(), 0, image.Height(),
                  TJPF_RGB, &buffer, &size, TJSAMP_420, FloorJpegQuality, 0) != 0) {
    tjFree(buffer);
    throw std::runtime_error("cannot encode the floor photograph: " +
                             platform::TurboJpegError(compressor));
  }
  std::vector<uint8_t> bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
}

// Decodes the encoded photograph the way the program will and makes sure that the sprite colour
// does not occur in it: the lossy encoding could in principle create it.
void CheckFloorHasNoSpriteColour(const std::vector<uint8_t>& jpeg) {
  const platform::TurboJpegHandle decompressor = StartTurboJpeg(tjInitDecompress());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(decompressor.get(), jpeg.data(), jpeg.size(), &width, &height,
                          &subsampling, &colourspace) != 0)
    throw std::runtime_error("cannot read back the floor photograph: " +
                             platform::TurboJpegError(decompressor));
  if (width != FloorWidth || height != FloorHeight || subsampling != TJSAMP_420)
    throw std::runtime_error("the floor photograph reads back as " + std::to_string(width) + " x " +
                             std::to_string(height) + " with the wrong subsampling");
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  if (tjDecompress2(decompressor.get(), jpeg.data(), jpeg.size(), pixels.data(), width, 0, height,
                    TJPF_RGB, 0) != 0)
    throw std::runtime_error("cannot decode the floor photograph: " +
                             platform::TurboJpegError(decompressor));
  for (size_t i = 0; i < pixels.size(); i += 3) {
    if (Rgb{pixels[i], pixels[i + 1], pixels[i + 2]} == SpriteColour) {
      const size_t pixel = i / 3;
      throw std::runtime_error("the decoded floor photograph holds the sprite colour at (" +
                               std::to_string(pixel % width) + ", " +
                               std::to_string(pixel / width) + ")");
    }
  }
}

void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot open " + path.string() + " for writing");
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::cout << "wrote " << path.string() << " (" << size << " bytes)\n";
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, bytes.data(), bytes.size());
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  WriteFile(path, text.data(), text.size());
}

void EnsureDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error)
    throw std::runtime_error("cannot create the directory " + directory.string() + ": " +
                             error.message());
}

// --- The menu icons ---------------------------------------------------------------------------

// The edge lengths of the PNG icons the program installs into the desktop's hicolor icon theme:
// the sizes desktops ask the theme for, from menus and title bars (16, 24, 32) to software
// centres (128, 256).
constexpr std::array<int, 7> MenuIconSizes{16, 24, 32, 48, 64, 128, 256};

// The sprite with its mask as transparency, opaque where the mask is black as in the window's
// own icon, centred in a square so that the theme's square icons keep its proportions.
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

// The PNG file of an icon with its alpha.
std::vector<uint8_t> IconPng(const platform::Image& image) {
  std::vector<uint8_t> png = tools::EncodePng(image, tools::PngChannels::Rgba);
  if (png.empty()) throw std::runtime_error("zlib cannot compress an icon");
  return png;
}

// Writes masked-sprite-16.png and its larger siblings, installed as the hicolor theme's icons.
void WriteMenuIcons(const std::filesystem::path& iconDir, const RgbImage& sprite,
                    const RgbImage& mask) {
  const platform::Image square = MakeSquareIcon(sprite, mask);
  for (const int size : MenuIconSizes)
    WriteFile(iconDir / ("masked-sprite-" + std::to_string(size) + ".png"),
              IconPng(platform::BoxResample(square, size)));
}

// --- The Windows icon -------------------------------------------------------------------------

// The sizes in the executable's icon, each drawn from the sprite rather than left for Windows to
// shrink: the title bar's and task bar's small icon and Explorer's large one at 100 %, 125 %,
// 150 % and 200 % (16, 20, 24, 32; 32, 40, 48, 64), and Explorer's bigger views up to 256.
constexpr std::array<int, 10> WindowsIconSizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
constexpr int IcoHeaderSize = 6;
constexpr int IcoEntrySize = 16;

// An ICO file whose images are PNG files, as Windows reads them since Vista: a header, one
// directory entry per image, then the images.
std::vector<uint8_t> EncodeIco(const std::vector<platform::Image>& images) {
  std::vector<std::vector<uint8_t>> pngs;
  for (const platform::Image& image : images) pngs.push_back(IconPng(image));
  std::vector<uint8_t> out;
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
  auto offset = static_cast<uint32_t>(IcoHeaderSize + IcoEntrySize * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A byte each for width and height, where 0 stands for 256.
    out.push_back(static_cast<uint8_t>(images[i].Width() % 256));
    out.push_back(static_cast<uint8_t>(images[i].Height() % 256));
    out.push_back(0);             // no palette
    out.push_back(0);             // reserved
    PutLittleEndian(out, 1, 2);   // colour planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<uint32_t>(pngs[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<uint32_t>(pngs[i].size());
  }
  for (const std::vector<uint8_t>& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

// Writes windows/masked-sprite.ico, which the Windows build puts into the executable.
void WriteWindowsIcon(const std::filesystem::path& iconDir, const RgbImage& sprite,
                      const RgbImage& mask) {
  const platform::Image square = MakeSquareIcon(sprite, mask);
  std::vector<platform::Image> images;
  for (const int size : WindowsIconSizes) images.push_back(platform::BoxResample(square, size));
  EnsureDirectory(iconDir / "windows");
  WriteFile(iconDir / "windows" / "masked-sprite.ico", EncodeIco(images));
}

// --- The window's icons --------------------------------------------------------------------

// Writes icons.bin, the square icons the program gives its window in every size window
// managers pick from, packed as it embeds and hands them on; made here because the sprite and
// mask they come from never change, so the program does no resampling as it starts.
void WriteWindowIcons(const std::filesystem::path& outDir, const RgbImage& sprite,
                      const RgbImage& mask) {
  const platform::Image square = MakeSquareIcon(sprite, mask);
  std::vector<platform::Image> icons;
  for (const int32_t size : platform::WindowIconSizes)
    icons.push_back(platform::BoxResample(square, size));
  WriteFile(outDir / "icons.bin", platform::PackIcons(icons));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "make-assets") << " OUTDIR ICONDIR\n";
    return 1;
  }
  try {
    const std::filesystem::path outDir = argv[1];
    const std::filesystem::path iconDir = argv[2];
    EnsureDirectory(outDir);
    EnsureDirectory(iconDir);

    const std::vector<uint8_t> floor = EncodeJpeg(PaintFloor());
    CheckFloorHasNoSpriteColour(floor);
    WriteFile(outDir / "floor.jpg", floor);

    const RgbImage sprite = MakeSprite();
    WriteFile(outDir / "sprite.bmp", EncodeBmp(sprite));
    WriteFile(outDir / "mask.bmp", EncodeBmp(MakeMask()));
    WriteFile(iconDir / "masked-sprite.xpm", EncodeXpm(sprite));
    WriteMenuIcons(iconDir, sprite, MakeMask());
    WriteWindowsIcon(iconDir, sprite, MakeMask());
    WriteWindowIcons(outDir, sprite, MakeMask());
  } catch (const std::exception& error) {
    std::cerr << "make-assets: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
