// The canvas's fit on a web page: the scale the viewport has room for, a box of whole device
// pixels that browsers lay out exactly, and margins that give way to the blocks.
#include "platform/core/CanvasFit.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform {
namespace {

// The program's client area, and the margin the page wants around it.
constexpr Size Client{532, 511};
constexpr int32_t Margin = 16;
// A ratio at which no whole CSS pixel is near the box, but a quarter one is.
constexpr double Uneven = 132.0 / 131.0;

struct FitCase {
  const char* Name;
  double Ratio;
  double ViewWidth;  // CSS pixels
  double ViewHeight;
  CanvasFit Expected;
};

class CanvasFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(CanvasFitTest, FitsTheViewport) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitCanvas(Client, c.Ratio, c.ViewWidth, c.ViewHeight, Margin), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasFitTest,
    testing::Values(
        // Whole ratios with room to spare: blocks of the ratio, the whole margin.
        FitCase{"One", 1.0, 1280, 720, {1, {532, 511}, 532, 511, 16, 16}},
        FitCase{"Two", 2.0, 1280, 1300, {2, {1064, 1022}, 532, 511, 16, 16}},
        FitCase{"Three", 3.0, 2000, 1000, {3, {1596, 1533}, 532, 511, 16, 16}},
        FitCase{"Four", 4.0, 3000, 3000, {4, {2128, 2044}, 532, 511, 16, 16}},
        // Fractional ratios: the ratio rounded, halves up, in a box of whole CSS pixels.
        FitCase{"OneAndAQuarter", 1.25, 1000, 1000, {1, {535, 515}, 428, 412, 16, 16}},
        FitCase{"OneAndAHalf", 1.5, 2000, 2000, {2, {1065, 1023}, 710, 682, 16, 16}},
        FitCase{"OneAndThreeQuarters", 1.75, 1000, 1000, {2, {1064, 1022}, 608, 584, 16, 16}},
        // 365 CSS pixels at 1.4 are 510.99999999999994 device pixels in doubles: 511.
        FitCase{"OneAndTwoFifths", 1.4, 3000, 3000, {1, {532, 511}, 380, 365, 15, 15}},
        FitCase{"TwoAndAHalf", 2.5, 2000, 2000, {3, {1600, 1535}, 640, 614, 16, 16}},
        // A phone 393 CSS pixels wide at 2.75: blocks of 2, the margins giving way to them.
        FitCase{"Phone", 2.75, 393, 800, {2, {1067, 1023}, 388, 372, 4, 16}},
        // Too narrow for 3 at 3: 1064 device pixels are 354.67 CSS pixels, so the box is 1065.
        FitCase{"NarrowAtThree", 3.0, 400, 900, {2, {1065, 1023}, 355, 341, 16, 16}},
        // Too low for 2 at 2: blocks of 1, 511 device pixels made 512.
        FitCase{"LowAtTwo", 2.0, 1000, 500, {1, {532, 512}, 266, 256, 16, 16}},
        // Room for the box and some margin only.
        FitCase{"TightMargins", 1.0, 540, 540, {1, {532, 511}, 532, 511, 4, 14}},
        FitCase{"OnePixelShortOfTheMargins", 1.0, 563, 563, {1, {532, 511}, 532, 511, 15, 16}},
        // No room for even the box: blocks of 1 all the same, with the whole margin before it.
        FitCase{"TooSmall", 1.0, 100, 100, {1, {532, 511}, 532, 511, 16, 16}},
        FitCase{"TooSmallAtThree", 3.0, 300, 200, {1, {534, 513}, 178, 171, 16, 14}},
        // Quarter CSS pixels where no whole one is near; no margin is exact.
        FitCase{"QuarterPixels", Uneven, 800, 800, {1, {561, 528}, 556.75, 524, 0, 0}}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.Name; });

TEST(CanvasPixels, TakesTheBrowsersCountOfTheBoxWhereItAgreesWithTheLayout) {
  // Blocks of 2 at a ratio of 3 in a box of 355 x 341 CSS pixels, 1065 x 1023 device pixels.
  const CanvasFit fit = FitCanvas(Client, 3.0, 400, 900, Margin);
  ASSERT_EQ(fit.Box, (Size{1065, 1023}));
  struct Case {
    const char* Name;
    std::optional<Size> DeviceBox;
    double CssWidth;  // the box as the browser laid it out
    double CssHeight;
    Size Expected;
  };
  const Case cases[] = {
      {"NoCount", std::nullopt, 355, 341, {1065, 1023}},
      {"TheSame", Size{1065, 1023}, 355, 341, {1065, 1023}},
      {"OneMore", Size{1066, 1024}, 355.25, 341.25, {1066, 1024}},
      // Never less than the blocks, whatever the browser counts.
      {"FewerThanTheBlocks", Size{1063, 1021}, 354.5, 340.5, {1064, 1022}},
      // An emulated ratio is not in the browser's count: the fitted box.
      {"Emulated", Size{355, 341}, 355, 341, {1065, 1023}},
      {"OffByOneInHeight", Size{1065, 1022}, 355, 341.34, {1065, 1023}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanvasPixels(fit, Client, c.DeviceBox, c.CssWidth, c.CssHeight, 3.0), c.Expected)
        << c.Name;
  }
}

}  // namespace
}  // namespace platform
