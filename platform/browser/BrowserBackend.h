// The backend for a web page, on Emscripten's HTML5 API: the window is the page's canvas.
#pragma once

#include <memory>

#include "platform/core/Backend.h"

namespace platform {

std::unique_ptr<Backend> MakeBrowserBackend();

}  // namespace platform
