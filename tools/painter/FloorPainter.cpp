// Paints the floor photograph, a palm seen from its foot against the sky, the same pixels every
// run, and checks its encoded form.
#include "tools/painter/FloorPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "tools/encoders/JpegEncoder.h"
#include "tools/painter/Canvas.h"
#include "tools/painter/Noise.h"
#include "tools/painter/Pcg32.h"

namespace tools {

namespace {

constexpr uint64_t FloorSeed = 0x5eed'f100'12a1'3e00ULL;
constexpr Rgb SpriteColour = assets::Sprite;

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

}  // namespace

RgbImage PaintFloor() {
  Pcg32 random(FloorSeed);
  Canvas canvas(FloorWidth, FloorHeight);
  const Trunk trunk;
  PaintSky(canvas);
  PaintTrunk(canvas, trunk);
  PaintCrown(canvas, random, trunk);
  return DevelopPhotograph(canvas, random);
}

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

}  // namespace tools
