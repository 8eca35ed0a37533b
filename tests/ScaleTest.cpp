// The whole-number scale: rounding of the desktop's scale, fitting the screen, malformed values.
#include "platform/core/Scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

// The program's window at scale 1 with a typical frame (title bar and borders).
constexpr Size Window{540, 540};
constexpr Size Roomy{8000, 8000};

struct ScaleCase {
  const char* Name;
  double DesktopScale;
  Size Usable;
  int32_t Expected;
};

class WholeScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(WholeScaleTest, GivesTheExpectedScale) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(WholeScale(c.DesktopScale, Window, c.Usable), c.Expected);
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeScaleTest,
    testing::Values(
        // Rounded to the nearest whole number, halves up.
        ScaleCase{"One", 1.0, Roomy, 1}, ScaleCase{"OneAndAQuarter", 1.25, Roomy, 1},
        ScaleCase{"JustBelowHalf", 1.4999, Roomy, 1}, ScaleCase{"OneAndAHalf", 1.5, Roomy, 2},
        ScaleCase{"OneAndThreeQuarters", 1.75, Roomy, 2}, ScaleCase{"Two", 2.0, Roomy, 2},
        ScaleCase{"TwoAndAHalf", 2.5, Roomy, 3}, ScaleCase{"Eight", 8.0, Roomy, 8},
        ScaleCase{"MostAllowed", MostDesktopScale, Roomy, 14},
        // Below one half rounds to 0, which is never used.
        ScaleCase{"Small", 0.4, Roomy, 1}, ScaleCase{"Half", 0.5, Roomy, 1},
        // Lowered until the window fits, in either direction.
        ScaleCase{"TwoOnASmallScreen", 2.0, {1366, 768}, 1},
        ScaleCase{"EightOnFullHd", 8.0, {1920, 1040}, 1},
        ScaleCase{"EightOn4k", 8.0, {3840, 2120}, 3},
        ScaleCase{"ExactFitIsKept", 2.0, {1080, 1080}, 2},
        ScaleCase{"OnePixelShortInWidth", 2.0, {1079, 1080}, 1},
        ScaleCase{"OnePixelShortInHeight", 2.0, {1080, 1079}, 1},
        // Never below 1, however small or broken the usable area.
        ScaleCase{"TinyScreen", 2.0, {320, 200}, 1}, ScaleCase{"NoUsableArea", 2.0, {0, 0}, 1},
        ScaleCase{"NegativeUsableArea", 3.0, {-5, -5}, 1},
        // Malformed scales count as 1 before fitting.
        ScaleCase{"NaN", std::numeric_limits<double>::quiet_NaN(), Roomy, 1},
        ScaleCase{"Infinite", Infinity, Roomy, 1}, ScaleCase{"MinusInfinite", -Infinity, Roomy, 1},
        ScaleCase{"Zero", 0.0, Roomy, 1}, ScaleCase{"Negative", -2.0, Roomy, 1},
        ScaleCase{"Huge", 1e9, Roomy, 1},
        ScaleCase{"JustAboveMost", MostDesktopScale + 0.01, Roomy, 1},
        ScaleCase{"Denormal", std::numeric_limits<double>::denorm_min(), Roomy, 1}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.Name; });

TEST(WholeScale, NeverOverflowsWithTheLargestSizes) {
  constexpr int32_t Most = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(WholeScale(4.0, {Most, Most}, {Most, Most}), 1);
  EXPECT_EQ(WholeScale(4.0, {1, 1}, {Most, Most}), 4);
}

}  // namespace
}  // namespace platform
