// What the program's arguments ask for: its window, its usage, its version, or a mistake.
#include "scene/CommandLine.h"

#include <algorithm>

namespace scene {

namespace {

constexpr std::string_view Name = "masked-sprite";

// The build gives the project's version; a build without it is not the program.
constexpr std::string_view Version = MASKED_SPRITE_VERSION;

constexpr std::string_view Usage =
    "Usage: masked-sprite [--help | --version]\n"
    "\n"
    "Opens one window with a pink sprite composited over a photograph through a mask.\n"
    "Holding an arrow key (or 4, 8, 6, 2 on the keypad with NumLock off) moves the\n"
    "sprite while the photograph has the keyboard focus; Tab and Shift+Tab move the\n"
    "focus between the three panels. Closing the window ends the program.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the name and version and exit\n"
    "\n"
    "The manual page, masked-sprite(1), lists the environment variables it reads and\n"
    "its exit statuses.\n";

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return std::nullopt;
  // The iterator forms: the libc++ of Debian 12's Emscripten has no ranges algorithms.
  const auto isHelp = [](std::string_view a) { return a == "--help" || a == "-h"; };
  const auto known = [&](std::string_view a) { return isHelp(a) || a == "--version"; };
  if (const auto bad = std::find_if_not(arguments.begin(), arguments.end(), known);
      bad != arguments.end()) {
    return CommandLineAnswer{.Status = BadArgumentStatus,
                             .Err = std::string(Name) + ": unknown argument '" + std::string(*bad) +
                                    "' (see " + std::string(Name) + " --help)\n"};
  }
  if (std::any_of(arguments.begin(), arguments.end(), isHelp))
    return CommandLineAnswer{.Out = std::string(Usage)};
  return CommandLineAnswer{.Out = std::string(Name) + " " + std::string(Version) + "\n"};
}

}  // namespace scene
