// On x86-64: AVX2 builds of the raster copies' row loops, taken when the processor has AVX2.
#include "platform/core/RowKernels.h"
#include "platform/core/RowLoops.h"

namespace platform {

namespace {

// The attribute permits AVX2 instructions in this function alone, and the inlined loop is compiled
// with them. Call it only after the processor check in Choose.
__attribute__((target("avx2"))) void AndRowsAvx2(uint32_t* dest, int32_t destPitch,
                                                 const uint32_t* source, int32_t sourcePitch,
                                                 int32_t width, int32_t height) {
  AndRowsLoop(dest, destPitch, source, sourcePitch, width, height);
}

__attribute__((target("avx2"))) void OrRowsAvx2(uint32_t* dest, int32_t destPitch,
                                                const uint32_t* source, int32_t sourcePitch,
                                                int32_t width, int32_t height) {
  OrRowsLoop(dest, destPitch, source, sourcePitch, width, height);
}

RowKernels Choose() {
  // Fills in the processor data the next line reads, which may not be ready if this runs during
  // static initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return {&AndRowsAvx2, &OrRowsAvx2};
  return PortableRowKernels();
}

}  // namespace

const RowKernels& ChosenRowKernels() {
  // Initialised once, even when threads race to the first call, so later calls skip the check.
  static const RowKernels chosen = Choose();
  return chosen;
}

}  // namespace platform
