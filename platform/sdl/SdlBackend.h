// The backend for a real display, on SDL2; no SDL type leaves its source file.
#pragma once

#include <memory>

#include "platform/core/Backend.h"

namespace platform {

std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform
