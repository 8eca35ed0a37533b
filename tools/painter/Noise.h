// Smooth value noise built on a hash of the lattice, for the floor photograph's clouds and bark.
#pragma once

#include <cstdint>

namespace tools {

// Several octaves of noise summed; the result lies in [0, 1]. The same coordinates and salt
// always give the same value, whatever order the pixels are painted in.
double FractalNoise(double x, double y, int octaves, uint32_t salt);

}  // namespace tools
