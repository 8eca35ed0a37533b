// Square window icons in the sizes desktops show, made from one icon when the program is built.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Image.h"

namespace platform {

// The sizes a window's icons come in: title bars and task bars at 100 % to 200 % (16 to 64),
// switchers and docks (96 to 256).
inline constexpr std::array<int32_t, 8> WindowIconSizes{16, 24, 32, 48, 64, 96, 128, 256};

// `icon` (top byte alpha) centred in a transparent square, so that it keeps its proportions.
Image CenteredInSquare(const Image& icon);

// An area-averaged (box) resample of a square image to `size` x `size`, alpha-weighted.
Image BoxResample(const Image& source, int size);

}  // namespace platform
