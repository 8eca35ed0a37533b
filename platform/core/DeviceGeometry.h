// Where a window's pixels lie on the device: its scale, its device size, the block arithmetic.
#pragma once

#include <cstdint>

#include "platform/core/Geometry.h"

namespace platform {

// Device pixels of `points` window units, rounded as SDL and the Wayland protocols round a
// logical size to a buffer size (halves away from zero, with room for the protocol's 1/120
// steps).
int32_t PixelsOf(int32_t points, double perPoint);

// The window units whose device pixels hold `pixels`. Compositors round each edge of a window
// at a logical position to device pixels, so a size that is no whole number of device pixels
// shows one more or less by where the window stands, and is resampled: the fewest units that
// are a whole number of pixels, unless that takes many more than the fewest that hold them.
int32_t PointsFor(int32_t pixels, double perPoint);

// The whole device pixels within `points` window units (the room a window has), rounded down
// and held to 32 bits.
int32_t PixelsWithin(int32_t points, double perPoint);

// The size in window units the program gives a window whose client area is `client` pixels at
// `scale` (PointsFor each side).
Size WindowPointsFor(Size client, int32_t scale, double perPoint);

// A frame area in whole blocks of device pixels: `Frame` is the part of the area whose blocks
// lie wholly on the device, `Device` the device pixels those blocks cover.
struct ScaledArea {
  Rect Frame;
  Rect Device;
  friend bool operator==(const ScaledArea&, const ScaledArea&) = default;
};

// How a window shows its frame: each frame pixel as a `Scale` x `Scale` block of device pixels,
// from the top-left corner of a client area of `Device` device pixels, where a window unit (a
// position or size as the window system counts it) is `PerPoint` device pixels. The backend
// makes one each time one of these changes and hands it to whatever draws or reads places.
class DeviceGeometry {
 public:
  DeviceGeometry() = default;
  // A scale below 1 counts as 1.
  DeviceGeometry(int32_t scale, double perPoint, Size device);
  // The geometry of a client area of `points` window units.
  static DeviceGeometry OfWindow(int32_t scale, double perPoint, Size points);

  int32_t Scale() const { return Scale_; }
  double PerPoint() const { return PerPoint_; }
  Size Device() const { return Device_; }

  // The client area in frame pixels, where a block the right or bottom edge cuts counts whole.
  Size Blocks() const;
  // The device pixels of a frame area's blocks, cut at the client area's edges.
  Rect DeviceArea(const Rect& frameArea) const;
  // The part of a frame area whose blocks the client area holds whole, and their device pixels.
  ScaledArea WholeBlocks(const Rect& frameArea) const;
  // The frame pixel under a place given in window units (a click, say).
  Point FramePointOf(double pointsX, double pointsY) const;

  friend bool operator==(const DeviceGeometry&, const DeviceGeometry&) = default;

 private:
  int32_t Scale_ = 1;
  double PerPoint_ = 1.0;
  Size Device_;
};

}  // namespace platform
