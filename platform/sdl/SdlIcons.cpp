// The window's icons through SDL: square icons in every size the desktops show.
#include "platform/sdl/SdlIcons.h"

namespace platform {

void GiveIcons(SDL_Window* window, const IconSet& icons) {
  // The icons' words are little-endian ARGB, which is BGRA byte by byte. SDL only reads the
  // pixels of a surface made over them, and copies what it keeps.
  const auto surfaceOf = [](const SquareIcon& icon) {
    return SDL_CreateSurfaceFrom(icon.Side, icon.Side, SDL_PIXELFORMAT_BGRA32,
                                 const_cast<uint8_t*>(icon.Pixels.data()), icon.Side * 4);
  };
  SDL_Surface* main = surfaceOf(icons.Icons().back());
  if (main == nullptr) return;
  for (size_t i = 0; i + 1 < icons.Icons().size(); ++i) {
    SDL_Surface* alternate = surfaceOf(icons.Icons()[i]);
    if (alternate == nullptr) continue;
    SDL_AddSurfaceAlternateImage(main, alternate);
    SDL_DestroySurface(alternate);
  }
  SDL_SetWindowIcon(window, main);
  SDL_DestroySurface(main);
}

}  // namespace platform
