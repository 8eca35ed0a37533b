// The user's words for why a system call failed.
#include "platform/sdl/linux/ErrnoText.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

std::string ErrnoText(int error) {
  // strerror's "Cannot allocate memory" says less than the usual words.
  if (error == ENOMEM) return "out of memory";
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace platform
