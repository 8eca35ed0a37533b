// The device geometry: window units to device pixels and back at every kind of desktop scale,
// frame areas to blocks of device pixels cut at the window's edges, and places to frame pixels.
#include "platform/core/DeviceGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/PixelPacker.h"
#include "platform/sdl/SdlPresenter.h"

namespace platform {
namespace {

// The program's client area at scale 1.
constexpr Size Client{532, 511};
// A Wayland scale in the protocol's 1/120 steps (123/120), at which 60 units are 61.49999...
// device pixels in doubles, and SDL and the compositor make a buffer of 62.
constexpr double StepScale = 123.0 / 120.0;
constexpr int32_t Most32 = std::numeric_limits<int32_t>::max();
// A scale of 121/120: whole only every 120 units, more than PointsFor looks past the fewest.
constexpr double RarelyWhole = 121.0 / 120.0;

struct UnitsCase {
  const char* Name;
  double PerPoint;
  int32_t Points;  // window units, to PixelsOf
  int32_t Pixels;  // what PixelsOf gives
};

class PixelsOfTest : public testing::TestWithParam<UnitsCase> {};

TEST_P(PixelsOfTest, RoundsAsTheCompositorDoes) {
  const UnitsCase& c = GetParam();
  EXPECT_EQ(PixelsOf(c.Points, c.PerPoint), c.Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelsOfTest,
    testing::Values(UnitsCase{"One", 1.0, 532, 532}, UnitsCase{"Two", 2.0, 532, 1064},
                    UnitsCase{"Three", 3.0, 511, 1533}, UnitsCase{"Four", 4.0, 511, 2044},
                    // Halves away from zero.
                    UnitsCase{"OneAndAHalfOdd", 1.5, 355, 533},
                    UnitsCase{"OneAndAHalfEven", 1.5, 710, 1065},
                    UnitsCase{"OneAndAQuarter", 1.25, 851, 1064},
                    UnitsCase{"OneAndThreeQuarters", 1.75, 608, 1064},
                    UnitsCase{"TwoAndAQuarter", 2.25, 473, 1064},
                    UnitsCase{"OneUnitAtOneAndAHalf", 1.5, 1, 2},
                    UnitsCase{"NothingAtOneAndAHalf", 1.5, 0, 0},
                    // A product a hair below the half still rounds up, as the protocol's does.
                    UnitsCase{"ProtocolStepBelowHalf", StepScale, 60, 62}),
    [](const testing::TestParamInfo<UnitsCase>& info) { return info.param.Name; });

struct PointsCase {
  const char* Name;
  double PerPoint;
  int32_t Pixels;   // device pixels, to PointsFor
  int32_t Points;   // what PointsFor gives
  int32_t Reaches;  // PixelsOf of those units
};

class PointsForTest : public testing::TestWithParam<PointsCase> {};

TEST_P(PointsForTest, GivesTheFewestUnitsOfWholePixelsThatHoldThem) {
  const PointsCase& c = GetParam();
  const int32_t points = PointsFor(c.Pixels, c.PerPoint);
  EXPECT_EQ(points, c.Points);
  EXPECT_EQ(PixelsOf(points, c.PerPoint), c.Reaches);
  EXPECT_GE(PixelsOf(points, c.PerPoint), c.Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointsForTest,
    testing::Values(PointsCase{"One", 1.0, 532, 532, 532}, PointsCase{"Two", 2.0, 1064, 532, 1064},
                    PointsCase{"ThreeOdd", 3.0, 1533, 511, 1533},
                    PointsCase{"Four", 4.0, 2044, 511, 2044},
                    // 709 units hold 1064 pixels but are 1063.5 of them; 710 are 1065 exactly.
                    PointsCase{"OneAndAHalf", 1.5, 1064, 710, 1065},
                    PointsCase{"OneAndAHalfOdd", 1.5, 532, 356, 534},
                    PointsCase{"OneAndAQuarter", 1.25, 1064, 852, 1065},
                    PointsCase{"OneAndThreeQuartersWhole", 1.75, 1064, 608, 1064},
                    PointsCase{"OnePixel", 1.5, 1, 2, 3},
                    // No whole number near: the fewest that hold them.
                    PointsCase{"RarelyWhole", RarelyWhole, 1064, 1055, 1064}),
    [](const testing::TestParamInfo<PointsCase>& info) { return info.param.Name; });

TEST(PixelsWithin, RoundsTheRoomDown) {
  struct Case {
    int32_t Points;
    double PerPoint;
    int32_t Pixels;
  };
  const Case cases[] = {
      {1366, 1.0, 1366},
      {1079, 1.5, 1618},
      {1000, 1.25, 1250},
      {1, 1.75, 1},
      // A frame larger than the screen leaves less than no room.
      {-5, 1.5, -8},
      // Held to 32 bits, whatever a malformed scale gives.
      {Most32, 2.0, Most32},
      {-Most32, 2.0, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelsWithin(c.Points, c.PerPoint), c.Pixels) << c.Points << " at " << c.PerPoint;
  }
}

TEST(WindowPointsFor, GivesEachSideTheUnitsOfWholePixelsThatHoldItsBlocks) {
  EXPECT_EQ(WindowPointsFor(Client, 1, 1.0), Client);
  EXPECT_EQ(WindowPointsFor(Client, 3, 1.0), (Size{1596, 1533}));
  // 1064 x 1022 device pixels at 1.5 take 710 x 682 units, 1065 x 1023 device pixels.
  EXPECT_EQ(WindowPointsFor(Client, 2, 1.5), (Size{710, 682}));
  EXPECT_EQ(WindowPointsFor(Client, 1, 1.25), (Size{428, 412}));
}

struct WindowCase {
  const char* Name;
  int32_t Scale;
  double PerPoint;
  Size Points;  // the window's size in window units
  Size Device;  // its size in device pixels
  Size Blocks;  // its size in frame pixels, a cut block counting
};

class DeviceGeometryWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(DeviceGeometryWindowTest, MeasuresTheWindow) {
  const WindowCase& c = GetParam();
  const DeviceGeometry g = DeviceGeometry::OfWindow(c.Scale, c.PerPoint, c.Points);
  EXPECT_EQ(g.Scale(), std::max(c.Scale, 1));
  EXPECT_EQ(g.PerPoint(), c.PerPoint);
  EXPECT_EQ(g.Device(), c.Device);
  EXPECT_EQ(g.Blocks(), c.Blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGeometryWindowTest,
    testing::Values(
        WindowCase{"ScaleOne", 1, 1.0, Client, Client, Client},
        WindowCase{"ScaleTwo", 2, 1.0, {1064, 1022}, {1064, 1022}, Client},
        WindowCase{"ScaleThree", 3, 1.0, {1596, 1533}, {1596, 1533}, Client},
        WindowCase{"ScaleFour", 4, 1.0, {2128, 2044}, {2128, 2044}, Client},
        // A window one or two pixels past its blocks (a tile) shows the part of the last one.
        WindowCase{"ScaleThreeOddSize", 3, 1.0, {1597, 1535}, {1597, 1535}, {533, 512}},
        WindowCase{"ScaleTwoOneShort", 2, 1.0, {1063, 1021}, {1063, 1021}, {532, 511}},
        // Wayland's logical units at fractional scales.
        WindowCase{"OneAndAHalf", 2, 1.5, {710, 682}, {1065, 1023}, {533, 512}},
        WindowCase{"OneAndAQuarter", 1, 1.25, {426, 409}, {533, 511}, {533, 511}},
        WindowCase{"OneAndThreeQuarters", 2, 1.75, {608, 584}, {1064, 1022}, Client},
        WindowCase{"TwoAndAQuarter", 2, 2.25, {473, 455}, {1064, 1024}, {532, 512}},
        WindowCase{"Nothing", 2, 1.5, {0, 0}, {0, 0}, {0, 0}},
        // Below 1 the scale counts as 1.
        WindowCase{"ScaleZero", 0, 1.0, {7, 5}, {7, 5}, {7, 5}}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.Name; });

struct AreaCase {
  const char* Name;
  int32_t Scale;
  Size Device;
  Rect Area;        // in frame pixels
  Rect DeviceArea;  // its blocks' device pixels, cut at the edges
  Rect WholeFrame;  // the part whose blocks are whole on the device
};

class DeviceGeometryAreaTest : public testing::TestWithParam<AreaCase> {};

TEST_P(DeviceGeometryAreaTest, CutsTheBlocksAtTheEdges) {
  const AreaCase& c = GetParam();
  const DeviceGeometry g(c.Scale, 1.0, c.Device);
  EXPECT_EQ(g.DeviceArea(c.Area), c.DeviceArea);
  const ScaledArea whole = g.WholeBlocks(c.Area);
  EXPECT_EQ(whole.Frame, c.WholeFrame);
  const Rect& f = c.WholeFrame;
  EXPECT_EQ(whole.Device,
            (Rect{f.X * c.Scale, f.Y * c.Scale, f.Width * c.Scale, f.Height * c.Scale}));
}

constexpr int32_t Most = std::numeric_limits<int32_t>::max();

// The program's window at 2, and a tile of 1597 x 1535 at 3: 532 whole blocks and a column of
// 1 past them, 511 and a row of 2.
constexpr Size AtTwo{1064, 1022};
constexpr Size Tiled{1597, 1535};
// A fractional scale's window: 1065 x 1023 at 2.
constexpr Size Fractional{1065, 1023};
constexpr Size Small{10, 10};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGeometryAreaTest,
    testing::Values(
        AreaCase{"ScaleOne", 1, Client, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        AreaCase{"ScaleTwo", 2, AtTwo, {10, 20, 30, 40}, {20, 40, 60, 80}, {10, 20, 30, 40}},
        AreaCase{"LastBlockAtFour",
                 4,
                 {2128, 2044},
                 {531, 510, 1, 1},
                 {2124, 2040, 4, 4},
                 {531, 510, 1, 1}},
        AreaCase{"BeforeTheCut", 3, Tiled, {530, 509, 2, 2}, {1590, 1527, 6, 6}, {530, 509, 2, 2}},
        AreaCase{"CutBlock", 3, Tiled, {532, 511, 1, 1}, {1596, 1533, 1, 2}, {}},
        AreaCase{"AcrossTheCut", 3, Tiled, {531, 510, 5, 5}, {1593, 1530, 4, 5}, {531, 510, 1, 1}},
        AreaCase{"AllAtOneAndAHalf",
                 2,
                 Fractional,
                 {0, 0, 533, 512},
                 {0, 0, 1065, 1023},
                 {0, 0, 532, 511}},
        // Nothing of it on the device.
        AreaCase{"PastTheRightEdge", 2, Small, {5, 0, 1, 1}, {}, {}},
        AreaCase{"PastTheBottomEdge", 2, Small, {0, 5, 3, 3}, {}, {}},
        AreaCase{"EmptyArea", 2, Small, {3, 3, 0, 4}, {}, {}},
        AreaCase{"TooSmallForABlock", 2, {1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {}},
        // Cut at the top-left too.
        AreaCase{"BeforeTheTopLeft", 2, Small, {-1, -2, 3, 3}, {0, 0, 4, 2}, {0, 0, 2, 1}},
        // No overflow, whatever the area.
        AreaCase{"HugeArea", 4, {100, 60}, {0, 0, Most, Most}, {0, 0, 100, 60}, {0, 0, 25, 15}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return info.param.Name; });

TEST(DeviceGeometry, FindsTheFramePixelUnderAPlace) {
  struct Case {
    const char* Name;
    DeviceGeometry Geometry;
    double X;  // in window units
    double Y;
    Point Frame;
  };
  constexpr Size Device{4000, 4000};
  const Case cases[] = {
      {"ScaleOne", {1, 1.0, Device}, 10.9, 0.0, {10, 0}},
      {"ScaleTwo", {2, 1.0, Device}, 11.0, 3.99, {5, 1}},
      {"ScaleThreeLastBlock", {3, 1.0, Device}, 1595.5, 1532.9, {531, 510}},
      {"ScaleFour", {4, 1.0, Device}, 7.99, 8.0, {1, 2}},
      // Logical units: 10.4 units at 1.5 are device pixel 15, of block 7.
      {"OneAndAHalf", {2, 1.5, Device}, 10.4, 0.7, {7, 0}},
      {"OneAndAQuarter", {1, 1.25, Device}, 1.6, 3.2, {2, 4}},
      {"OneAndThreeQuarters", {2, 1.75, Device}, 607.9, 583.9, {531, 510}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Geometry.FramePointOf(c.X, c.Y), c.Frame) << c.Name;
  }
}

// PackArea writes the whole blocks and the parts of the cut ones, nothing past the window.
class PackAreaTest : public testing::Test {
 protected:
  static constexpr int32_t Bytes = 4;
  static constexpr uint8_t Guard = 0xEE;
  // A frame of 4 x 3 shown at 2 in a window of 7 x 5 device pixels: its right column and bottom
  // row of blocks are cut to one pixel; the buffer has room past the window for a guard.
  static constexpr Size Window{7, 5};
  static constexpr Size Buffer{9, 7};
  static constexpr ptrdiff_t Pitch = Buffer.Width * Bytes;

  PackAreaTest() : Frame_(4, 3), Pixels_(static_cast<size_t>(Pitch) * Buffer.Height, Guard) {
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        Frame_.Set(x, y, Rgb(static_cast<uint8_t>(x + 1), 0, static_cast<uint8_t>(y + 1)));
      }
    }
  }

  Rect Pack(const Rect& area) {
    return PackArea(Packer_, Frame_, area, DeviceGeometry(2, 1.0, Window), Pixels_.data(), Pitch);
  }

  // Every device pixel of `written` has the colour of its frame pixel; all others the guard.
  void ExpectWritten(const Rect& written) const {
    for (int32_t y = 0; y < Buffer.Height; ++y) {
      for (int32_t x = 0; x < Buffer.Width; ++x) {
        uint32_t value = 0;
        std::memcpy(&value, Pixels_.data() + y * Pitch + x * Bytes, Bytes);
        const uint32_t expected =
            written.Contains({x, y}) ? Frame_.At(x / 2, y / 2) : 0x01010101u * Guard;
        ASSERT_EQ(value, expected) << "device pixel " << x << ", " << y;
      }
    }
  }

  Image Frame_;
  std::vector<uint8_t> Pixels_;
  const PixelPacker Packer_ = PixelPacker::Direct(Bytes, 0xFF0000u, 0xFF00u, 0xFFu);
};

TEST_F(PackAreaTest, WritesTheWholeAndTheCutBlocks) {
  EXPECT_EQ(Pack(Frame_.Bounds()), (Rect{0, 0, 7, 5}));
  ExpectWritten({0, 0, 7, 5});
}

TEST_F(PackAreaTest, WritesOnlyTheCutCornerBlock) {
  EXPECT_EQ(Pack({3, 2, 1, 1}), (Rect{6, 4, 1, 1}));
  ExpectWritten({6, 4, 1, 1});
}

TEST_F(PackAreaTest, TakesOnlyTheFramesPartOfAnArea) {
  EXPECT_EQ(Pack({2, 1, 5, 5}), (Rect{4, 2, 3, 3}));
  ExpectWritten({4, 2, 3, 3});
}

TEST_F(PackAreaTest, WritesNothingOutsideTheFrame) {
  EXPECT_EQ(Pack({4, 0, 2, 2}), Rect{});
  ExpectWritten({});
}

}  // namespace
}  // namespace platform
