// The backend of the real program: one source per kind of build defines it, and CMake picks it.
#pragma once

#include <memory>

#include "platform/core/Backend.h"

namespace scene {

std::unique_ptr<platform::Backend> MakeProgramBackend();

}  // namespace scene
