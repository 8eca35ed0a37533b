// The program's entry: its arguments answered, or the window on the real display.
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/EventLoop.h"
#include "scene/CommandLine.h"
#include "scene/Form1.h"
#include "scene/ProgramBackend.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const std::optional<scene::CommandLineAnswer> answer = scene::AnswerCommandLine(arguments)) {
    std::fputs(answer->Out.c_str(), stdout);
    std::fputs(answer->Err.c_str(), stderr);
    // A full disk or a closed pipe must not pass for a shown answer.
    if (std::fflush(stdout) != 0 && answer->Status == 0) {
      std::fputs("masked-sprite: cannot write to standard output\n", stderr);
      return 1;
    }
    return answer->Status;
  }
  return platform::RunApplication(scene::MakeProgramBackend(),
                                  [] { return std::make_unique<scene::Form1>(); });
}
