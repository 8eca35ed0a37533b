// The row loops of the bitwise raster copies, chosen once for the processor the program runs on.
#include "platform/core/RowKernels.h"

#include "platform/core/RowLoops.h"

namespace platform {

namespace {

void AndRows(uint32_t* dest, int32_t destPitch, const uint32_t* source, int32_t sourcePitch,
             int32_t width, int32_t height) {
  AndRowsLoop(dest, destPitch, source, sourcePitch, width, height);
}

void OrRows(uint32_t* dest, int32_t destPitch, const uint32_t* source, int32_t sourcePitch,
            int32_t width, int32_t height) {
  OrRowsLoop(dest, destPitch, source, sourcePitch, width, height);
}

}  // namespace

RowKernels PortableRowKernels() {
  return {&AndRows, &OrRows};
}

}  // namespace platform
