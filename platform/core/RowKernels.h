// The row loops of the bitwise raster copies, chosen once for the processor the program runs on.
#pragma once

#include <cstdint>

namespace platform {

// Combines `height` rows of `width` pixels of `source` into `dest`; each image's rows start
// `pitch` pixels apart. The two blocks do not overlap.
using RowKernel = void (*)(uint32_t* dest, int32_t destPitch, const uint32_t* source,
                           int32_t sourcePitch, int32_t width, int32_t height);

struct RowKernels {
  RowKernel And = nullptr;
  RowKernel Or = nullptr;
};

// The loops as the compiler builds them for any processor of the target.
RowKernels PortableRowKernels();

// The fastest loops this processor runs, chosen on the first call and kept. Each target's build
// brings its own choice (RowKernelsX86.cpp, RowKernelsGeneric.cpp).
const RowKernels& ChosenRowKernels();

}  // namespace platform
