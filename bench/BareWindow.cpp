// The least an SDL program does to show a window of the program's size: its surface filled with
// one colour and presented, under the hint the program gives SDL on X11; the floor the start-up
// comparison measures the program against.
#include <cstdlib>

#include <SDL3/SDL.h>
#include "bench/BareWindowLook.h"

int main() {
  // What the program tells SDL on X11: that display alone, so that SDL tries no other first,
  // and its framebuffer without a GL texture behind it.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_Init(SDL_INIT_VIDEO)) return EXIT_FAILURE;
  SDL_Window* window =
      SDL_CreateWindow(bench::BareWindowTitle, bench::BareWindowWidth, bench::BareWindowHeight, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return EXIT_FAILURE;
  const uint32_t color = bench::BareWindowColor;
  SDL_FillSurfaceRect(surface, nullptr,
                      SDL_MapSurfaceRGB(surface, static_cast<Uint8>(color >> 16),
                                        static_cast<Uint8>(color >> 8), static_cast<Uint8>(color)));
  SDL_UpdateWindowSurface(window);
  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) break;
    if (event.type == SDL_EVENT_WINDOW_EXPOSED) SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return EXIT_SUCCESS;
}
