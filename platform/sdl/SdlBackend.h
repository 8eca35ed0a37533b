// The backend for a real display, on SDL 3; no SDL type leaves the backend's own folder.
#pragma once

#include <memory>

#include "platform/core/Backend.h"

namespace platform {

std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform
