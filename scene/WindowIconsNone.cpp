// No icons from the program: Windows takes the executable's own, and the browser the page's.
#include "scene/WindowIcons.h"

namespace scene {

platform::IconSet WindowIcons() {
  return {};
}

}  // namespace scene
