// The program built here on a Wayland compositor nested in a private Xvfb (weston, sway, cage or
// kwin), and what the suites there measure of it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/WindowFixture.h"
#include "support/ImageDifference.h"

namespace e2e {

using testing_support::InBlocks;
using testing_support::Locate;

// `path` (the program built here unless a test build is asked for) on `display` (none: no
// display at all), with `environment` added, run by `launcher` when there is one.
harness::Launch ProgramOn(std::optional<std::string> display,
                          std::vector<std::string> environment = {},
                          std::vector<std::string> launcher = {},
                          std::string path = MASKED_SPRITE_PROGRAM);

// In sanitizer builds, what the Wayland libraries under SDL leave at exit or when they fail to
// start (see the file; libdecor is left as it is on a failed connection); the whole stack is
// taken, since the frames of unloaded libraries have no module to match.
inline constexpr const char* WaylandLeakSuppressions =
    "LSAN_OPTIONS=suppressions=" WAYLAND_LSAN_SUPPRESSIONS
    ":print_suppressions=0:fast_unwind_on_malloc=0";

// The program's resident memory (VmRSS) in KiB; nothing once it has gone.
std::optional<long> ResidentKiB(pid_t pid);
// What holds most of it: the `count` largest resident sizes of what is mapped (a file, the
// heap, anonymous memory), summed over its mappings, one "KiB name" a line.
std::string LargestMappings(pid_t pid, int count);

// The real-window fixture for suites on nested compositors: their X server has room for an
// output at scale 2, and the program built here goes onto the compositor.
class NestedDisplayFixture : public harness::WindowFixture {
 protected:
  harness::XServerOptions DefaultServer() const override { return harness::NestedServer(); }

  // The program on the compositor, with its environment and `extra`.
  void StartProgram(const std::vector<std::string>& extra = {});
};

}  // namespace e2e
