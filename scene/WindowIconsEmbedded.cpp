// The icons the program gives its window on the Linux desktops: the sprite with its mask as
// transparency, in every size, made when the program was built.
#include "assets/Embedded.h"
#include "scene/WindowIcons.h"

namespace scene {

platform::IconSet WindowIcons() {
  return platform::IconSet(assets::IconsBin().Bytes);
}

}  // namespace scene
