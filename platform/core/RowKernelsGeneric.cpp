// On processors without a build of their own: the portable raster-copy row loops.
#include "platform/core/RowKernels.h"

namespace platform {

const RowKernels& ChosenRowKernels() {
  static const RowKernels chosen = PortableRowKernels();
  return chosen;
}

}  // namespace platform
