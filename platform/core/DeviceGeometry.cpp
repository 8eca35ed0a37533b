// Where a window's pixels lie on the device: its scale, its device size, the block arithmetic.
#include "platform/core/DeviceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

namespace {

// How far past the fewest units the search for a whole number of device pixels goes: a scale of
// n/120 is whole every 120/gcd(n, 120) units, 2 at 1.5, 4 at 1.25 and 1.75.
constexpr int32_t MostExtraUnits = 12;

// How near a whole number a device size must be to count as one.
constexpr double Whole = 1e-3;

int32_t DivideRoundingUp(int32_t value, int32_t by) {
  return (value + by - 1) / by;
}

}  // namespace

int32_t PixelsOf(int32_t points, double perPoint) {
  if (perPoint == 1.0) return points;
  return static_cast<int32_t>(std::lround(points * perPoint + 1e-6));
}

int32_t PointsFor(int32_t pixels, double perPoint) {
  if (perPoint == 1.0) return pixels;
  auto fewest = std::max<int32_t>(1, static_cast<int32_t>(std::floor(pixels / perPoint)));
  while (PixelsOf(fewest, perPoint) < pixels) ++fewest;
  for (int32_t points = fewest; points <= fewest + MostExtraUnits; ++points) {
    const double device = points * perPoint;
    if (std::abs(device - std::round(device)) < Whole) return points;
  }
  return fewest;
}

int32_t PixelsWithin(int32_t points, double perPoint) {
  const double pixels = std::floor(points * perPoint);
  return static_cast<int32_t>(std::clamp<double>(pixels, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

Size WindowPointsFor(Size client, int32_t scale, double perPoint) {
  return {PointsFor(client.Width * scale, perPoint), PointsFor(client.Height * scale, perPoint)};
}

DeviceGeometry::DeviceGeometry(int32_t scale, double perPoint, Size device)
    : Scale_(std::max<int32_t>(scale, 1)), PerPoint_(perPoint), Device_(device) {}

DeviceGeometry DeviceGeometry::OfWindow(int32_t scale, double perPoint, Size points) {
  return {scale, perPoint, {PixelsOf(points.Width, perPoint), PixelsOf(points.Height, perPoint)}};
}

Size DeviceGeometry::Blocks() const {
  return {DivideRoundingUp(Device_.Width, Scale_), DivideRoundingUp(Device_.Height, Scale_)};
}

Rect DeviceGeometry::DeviceArea(const Rect& frameArea) const {
  // In 64 bits, so that no area times the scale can overflow; what is left lies on the device.
  const auto axis = [this](int32_t start, int32_t length, int32_t device) {
    const int64_t from = std::max<int64_t>(0, int64_t{start} * Scale_);
    const int64_t to = std::min<int64_t>(device, (int64_t{start} + length) * Scale_);
    return std::pair{from, to};
  };
  const auto [left, right] = axis(frameArea.X, frameArea.Width, Device_.Width);
  const auto [top, bottom] = axis(frameArea.Y, frameArea.Height, Device_.Height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

ScaledArea DeviceGeometry::WholeBlocks(const Rect& frameArea) const {
  const Rect frame = Intersect(frameArea, {0, 0, Device_.Width / Scale_, Device_.Height / Scale_});
  return {frame, {frame.X * Scale_, frame.Y * Scale_, frame.Width * Scale_, frame.Height * Scale_}};
}

Point DeviceGeometry::FramePointOf(double pointsX, double pointsY) const {
  return {static_cast<int32_t>(std::floor(pointsX * PerPoint_)) / Scale_,
          static_cast<int32_t>(std::floor(pointsY * PerPoint_)) / Scale_};
}

}  // namespace platform
