// The backend of the real program on a desktop: SDL's window.
#include "platform/sdl/SdlBackend.h"
#include "scene/ProgramBackend.h"

namespace scene {

std::unique_ptr<platform::Backend> MakeProgramBackend() {
  return platform::MakeSdlBackend();
}

}  // namespace scene
