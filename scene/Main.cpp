// The program's entry: the window on the real display.
#include <memory>

#include "platform/core/EventLoop.h"
#include "platform/sdl/SdlBackend.h"
#include "scene/Form1.h"

int main() {
  const auto backend = platform::MakeSdlBackend();
  return platform::RunApplication(*backend, [] { return std::make_unique<scene::Form1>(); });
}
