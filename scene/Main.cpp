// The program's entry: the window on the real display.
#include <memory>

#include "platform/core/EventLoop.h"
#include "scene/Form1.h"
#include "scene/ProgramBackend.h"

int main() {
  return platform::RunApplication(scene::MakeProgramBackend(),
                                  [] { return std::make_unique<scene::Form1>(); });
}
