// What the program's arguments ask for: its window, its usage, its version, or a mistake.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace scene {

// An answer given instead of opening the window: what goes to standard output and to standard
// error, and the exit status.
struct CommandLineAnswer {
  int Status = 0;
  std::string Out;
  std::string Err;
};

// The exit status of an argument the program does not take.
inline constexpr int BadArgumentStatus = 2;

// Reads the arguments after the program's name. Nothing means no argument: open the window.
// `--help` (or `-h`) answers with the usage and `--version` with the name and version, both
// with status 0; any other argument is named in one line on standard error, with status 2,
// also when `--help` comes with it, so that a mistyped option is never passed over.
std::optional<CommandLineAnswer> AnswerCommandLine(std::span<const std::string_view> arguments);

}  // namespace scene
