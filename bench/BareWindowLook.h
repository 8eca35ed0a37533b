// What the bare SDL window shows, as the start-up comparison looks for it.
#pragma once

#include <cstdint>

namespace bench {

inline constexpr const char* BareWindowTitle = "Bare SDL window";
// The program's client area: 7980 x 7665 twips at 15 twips a pixel.
inline constexpr int BareWindowWidth = 532;
inline constexpr int BareWindowHeight = 511;
// 0xRRGGBB, as the harness reads pixels.
inline constexpr uint32_t BareWindowColor = 0x3366CC;

}  // namespace bench
