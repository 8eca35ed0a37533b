// An owned libjpeg-turbo (TurboJPEG) handle, closed when it goes out of scope.
#pragma once

#include <turbojpeg.h>

#include <memory>
#include <string>

namespace platform {

struct TurboJpegCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegCloser>;

// What the library says went wrong last with `handle`; for a handle that could not be made
// (an empty one) that is why it could not.
inline std::string TurboJpegError(const TurboJpegHandle& handle) {
  return tjGetErrorStr2(handle.get());
}

}  // namespace platform
