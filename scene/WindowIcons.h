// The icons the program gives its window: one source per kind of build defines them, and CMake
// picks it.
#pragma once

#include "platform/core/IconSet.h"

namespace scene {

platform::IconSet WindowIcons();

}  // namespace scene
