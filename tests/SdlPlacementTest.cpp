// The window's place and room on its screen: centred with its frame where it fits, its title
// bar on the screen where it does not, and the frame's room taken from the client's.
#include "platform/sdl/SdlPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

// A title bar and thin borders, as most window managers draw them.
constexpr Borders Framed{30, 2, 2, 2};
constexpr Borders Unframed{};

struct PlaceCase {
  const char* Name;
  Rect Usable;
  Borders Frame;
  Size Window;  // the client area, in window units
  Point Expected;
};

class CentredPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(CentredPlaceTest, PlacesTheClientArea) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(CentredPlace(c.Usable, c.Frame, c.Window), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredPlaceTest,
    testing::Values(
        // 1920 - 536 leaves 692 either side; 1080 - 541 leaves 539, of which 269 above.
        PlaceCase{"CentredWithItsFrame", {0, 0, 1920, 1080}, Framed, {532, 509}, {694, 299}},
        PlaceCase{"OddRoomRoundsDown", {0, 0, 535, 512}, Unframed, {532, 511}, {1, 0}},
        PlaceCase{"ExactFit", {0, 0, 536, 541}, Framed, {532, 509}, {2, 30}},
        // A second screen to the right, a panel above.
        PlaceCase{
            "OnAnotherScreenBelowAPanel", {1920, 32, 1280, 992}, Unframed, {1064, 960}, {2028, 48}},
        // Larger than the screen: its top-left corner, title bar and all, stays on it.
        PlaceCase{"WiderThanTheScreen", {0, 0, 640, 1080}, Framed, {1064, 509}, {2, 299}},
        PlaceCase{"TallerThanTheScreen", {0, 0, 1920, 480}, Framed, {532, 1022}, {694, 30}},
        PlaceCase{"LargerBelowAPanel", {0, 24, 400, 276}, Framed, {1064, 1022}, {2, 54}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.Name; });

TEST(RoomLeft, IsTheUsableAreaLessTheFrame) {
  EXPECT_EQ(RoomLeft(Rect{0, 32, 1920, 1048}, Framed), (Size{1916, 1016}));
  EXPECT_EQ(RoomLeft(Rect{0, 0, 1366, 768}, Unframed), (Size{1366, 768}));
}

TEST(RoomLeft, IsRoomForAnyScaleWhereTheScreenIsUnknown) {
  // Room for blocks of 16 (the most a desktop scale may ask) of the largest window.
  const Size room = RoomLeft(std::nullopt, Framed);
  constexpr int32_t Most = std::numeric_limits<int>::max() / 64;
  EXPECT_EQ(room, (Size{Most - 4, Most - 32}));
}

}  // namespace
}  // namespace platform
