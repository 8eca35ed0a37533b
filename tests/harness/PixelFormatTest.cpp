// The harness's pixel decoding for each kind of visual, against colormaps made up here.
#include "harness/PixelFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <ostream>
#include <stdexcept>

namespace harness {
namespace {

using platform::Color;
using platform::Rgb;

// A colormap answers a cell list the way Xvfb's do: each channel of a decomposed visual from
// its own field through `ramp` (value, largest value -> 16-bit intensity), an indexed one
// through `table`.
using Ramp = std::function<uint16_t(unsigned long value, unsigned long max)>;

// Maps 0 to 0 and max to 65535, rounding down in between; 1 of 255 gives 257. A max of zero would
// divide by zero.
uint16_t Linear(unsigned long value, unsigned long max) {
  return static_cast<uint16_t>(value * 65535 / max);
}

// Starts from the cell list of the code under test, as a real caller does, and fills in only the
// intensities. It is for decomposed visuals alone: a zero mask would make the shifts in `channel`
// undefined.
std::vector<ColorCell> Answer(const VisualDescription& visual, const Ramp& ramp) {
  std::vector<ColorCell> cells = PixelFormat::CellsToQuery(visual);
  auto channel = [&](unsigned long pixel, unsigned long mask) {
    const int shift = std::countr_zero(mask);
    return ramp((pixel & mask) >> shift, mask >> shift);
  };
  for (ColorCell& cell : cells) {
    cell.Red = channel(cell.Pixel, visual.RedMask);
    cell.Green = channel(cell.Pixel, visual.GreenMask);
    cell.Blue = channel(cell.Pixel, visual.BlueMask);
  }
  return cells;
}

// One pixel value and the colour it should read as, given a visual and the ramp its colormap
// answers with. Name also becomes the last part of the test's name, so it must be unique and hold
// only characters that GoogleTest accepts there.
struct DecomposedCase {
  const char* Name;
  VisualDescription Visual;
  Ramp Colormap;
  unsigned long Pixel;
  Color Expected;
  friend void PrintTo(const DecomposedCase& c, std::ostream* out) { *out << c.Name; }
};

constexpr VisualDescription Rgb888{VisualClass::TrueColor, 24, 0xFF0000, 0x00FF00, 0x0000FF};
// Differs from Rgb888 only in having the red and blue masks swapped, so the same colour needs
// another pixel value: 0x8000FF here against 0xFF0080 there.
constexpr VisualDescription Bgr888{VisualClass::TrueColor, 24, 0x0000FF, 0x00FF00, 0xFF0000};
constexpr VisualDescription Rgb565{VisualClass::TrueColor, 16, 0xF800, 0x07E0, 0x001F};
// Three fields of ten bits, so the colormap is asked for 1024 cells.
constexpr VisualDescription Rgb101010{VisualClass::TrueColor, 30, 0x3FF00000, 0xFFC00, 0x3FF};
constexpr VisualDescription Direct888{VisualClass::DirectColor, 24, 0xFF0000, 0x00FF00, 0x0000FF};

// Ten bits drawn from an 8-bit channel value, as a renderer widens it.
constexpr unsigned long Widen10(unsigned long c) {
  // Repeating the top two bits at the bottom makes full intensity stay full: 255 becomes 1020 + 3
  // = 1023. 128 becomes 514, whose linear intensity 32927 has the top byte 128 again.
  return (c << 2) | (c >> 6);
}

class DecomposedVisual : public ::testing::TestWithParam<DecomposedCase> {};

TEST_P(DecomposedVisual, ReadsEachChannelThroughTheColormap) {
  const DecomposedCase& c = GetParam();
  const PixelFormat format(c.Visual, Answer(c.Visual, c.Colormap));
  EXPECT_EQ(format.Of(c.Pixel), c.Expected) << std::hex << "pixel 0x" << c.Pixel;
}

INSTANTIATE_TEST_SUITE_P(
    Visuals, DecomposedVisual,
    ::testing::Values(
        DecomposedCase{"Rgb888", Rgb888, Linear, 0xFF0080, Rgb(255, 0, 128)},
        DecomposedCase{"Bgr888", Bgr888, Linear, 0x8000FF, Rgb(255, 0, 128)},
        DecomposedCase{"Rgb565White", Rgb565, Linear, 0xFFFF, Rgb(255, 255, 255)},
        // 16 of 31 is 33824 of 65535 in the colormap, whose top byte is 132.
        DecomposedCase{"Rgb565Pink", Rgb565, Linear, (31u << 11) | 16u, Rgb(255, 0, 132)},
        DecomposedCase{"Rgb565Green", Rgb565, Linear, 63u << 5, Rgb(0, 255, 0)},
        DecomposedCase{"Rgb101010KeepsTheTopEightBits", Rgb101010, Linear,
                       (Widen10(255) << 20) | (Widen10(1) << 10) | Widen10(128), Rgb(255, 1, 128)},
        // A DirectColor colormap need not be linear: a reversed ramp turns black into white.
        DecomposedCase{"DirectColorReversedRamp", Direct888,
                       [](unsigned long v, unsigned long max) { return Linear(max - v, max); },
                       0x000000, Rgb(255, 255, 255)},
        DecomposedCase{"DirectColorGammaRamp", Direct888,
                       [](unsigned long v, unsigned long max) {
                         // Squares the value, so that 128 of 255 gives 16512, whose top byte is
                         // 64. The largest product, 255 * 255 * 65535, still fits in 32 unsigned
                         // bits.
                         return static_cast<uint16_t>(v * v * 65535 / (max * max));
                       },
                       0x80FF00, Rgb(64, 255, 0)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(IndexedVisual, ReadsEveryPixelValueAsItsColormapCell) {
  // The four classes that index their colormap share one path, and none of them needs masks.
  for (VisualClass c : {VisualClass::PseudoColor, VisualClass::StaticColor, VisualClass::GrayScale,
                        VisualClass::StaticGray}) {
    const VisualDescription visual{.Class = c, .Depth = 8};
    std::vector<ColorCell> cells = PixelFormat::CellsToQuery(visual);
    ASSERT_EQ(cells.size(), 256u);
    for (ColorCell& cell : cells) {
      // Multiplying by 257 repeats a byte in both halves of the 16 bits, so the top byte is the
      // value itself: 200 becomes 0xC8C8. Red rises while green falls, which shows up swapped
      // channels as well as a wrong index.
      cell.Red = static_cast<uint16_t>(cell.Pixel * 257);
      cell.Green = static_cast<uint16_t>((255 - cell.Pixel) * 257);
      cell.Blue = 0x8000;
    }
    const PixelFormat format(visual, cells);
    EXPECT_EQ(format.Of(0), Rgb(0, 255, 128)) << "class " << static_cast<int>(c);
    EXPECT_EQ(format.Of(200), Rgb(200, 55, 128)) << "class " << static_cast<int>(c);
    // The table has entries 0 to 255, so 256 is the first value past its end.
    EXPECT_EQ(format.Of(256), 0u) << "a value beyond the colormap reads as black";
  }
}

TEST(PixelFormatErrors, RefusesWhatItCannotRead) {
  // Only green lacks its mask, which is enough for MakeChannel to throw.
  const VisualDescription noMask{VisualClass::TrueColor, 24, 0xFF0000, 0, 0x0000FF};
  EXPECT_THROW(PixelFormat::CellsToQuery(noMask), std::invalid_argument);
  // A depth of 24 passes the general limit of 32 but not the 16 allowed for an indexed class.
  const VisualDescription deepIndexed{.Class = VisualClass::PseudoColor, .Depth = 24};
  EXPECT_THROW(PixelFormat::CellsToQuery(deepIndexed), std::invalid_argument);
  // The masks are good here, so the depth alone is what gets refused.
  const VisualDescription tooDeep{VisualClass::TrueColor, 40, 0xFF0000, 0x00FF00, 0x0000FF};
  EXPECT_THROW(PixelFormat::CellsToQuery(tooDeep), std::invalid_argument);
  std::vector<ColorCell> cells = PixelFormat::CellsToQuery(Rgb888);
  // Leaves 255 cells where the constructor expects 256.
  cells.pop_back();
  EXPECT_THROW(PixelFormat(Rgb888, cells), std::invalid_argument);
}

}  // namespace
}  // namespace harness
