// Smooth value noise built on a hash of the lattice, for the floor photograph's clouds and bark.
#include "tools/painter/Noise.h"

#include <cmath>

namespace tools {

namespace {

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

}  // namespace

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

}  // namespace tools
