// The backend of the real program in a web page: the page's canvas.
#include "platform/browser/BrowserBackend.h"
#include "scene/ProgramBackend.h"

namespace scene {

std::unique_ptr<platform::Backend> MakeProgramBackend() {
  return platform::MakeBrowserBackend();
}

}  // namespace scene
