// The bodies of the raster copies' row loops, for each processor build of them to compile.
#pragma once

#include <cstdint>

namespace platform {

// Always inlined, so that a caller built for wider vector instructions gets them here too. The
// two blocks never overlap (restrict), so the compiler vectorises without checking at run time.
[[gnu::always_inline]] inline void AndRowsLoop(uint32_t* __restrict dest, int32_t destPitch,
                                               const uint32_t* __restrict source,
                                               int32_t sourcePitch, int32_t width, int32_t height) {
  for (int32_t j = 0; j < height; ++j) {
    uint32_t* out = dest + static_cast<intptr_t>(j) * destPitch;
    const uint32_t* in = source + static_cast<intptr_t>(j) * sourcePitch;
    for (int32_t i = 0; i < width; ++i) out[i] &= in[i];
  }
}

[[gnu::always_inline]] inline void OrRowsLoop(uint32_t* __restrict dest, int32_t destPitch,
                                              const uint32_t* __restrict source,
                                              int32_t sourcePitch, int32_t width, int32_t height) {
  for (int32_t j = 0; j < height; ++j) {
    uint32_t* out = dest + static_cast<intptr_t>(j) * destPitch;
    const uint32_t* in = source + static_cast<intptr_t>(j) * sourcePitch;
    for (int32_t i = 0; i < width; ++i) out[i] |= in[i];
  }
}

}  // namespace platform
