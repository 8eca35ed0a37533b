// Ways out on systems without POSIX signals (Windows): SDL's own handling, and its own box.
#include "platform/sdl/Exits.h"

#include <cstdio>

namespace platform {

void CatchExitSignals() {}

void CatchStackOverflow() {}

void WriteErrorLine(const std::string& line) {
  static bool written = false;
  if (written) return;
  written = true;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

bool ExitSignalArrived() {
  return false;
}

void ShowErrorBox(const std::string& message, SDL_Window* parent) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "masked-sprite", message.c_str(), parent);
}

}  // namespace platform
