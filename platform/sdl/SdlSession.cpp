// SDL's lifecycle in the backend: its start in two steps, what may fail there, and its end.
#include "platform/sdl/SdlSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "platform/sdl/Desktop.h"
#include "platform/sdl/Exits.h"
#include "platform/sdl/Printable.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlQuirk.h"

namespace platform {

namespace {

// SDL's video drivers that start without a display and open windows nobody sees: "dummy" and
// "evdev" (the dummy driver reading evdev's input) keep windows in memory only, "offscreen"
// draws them into buffers of its own.
constexpr std::string_view DriversShowingNothing[] = {"dummy", "evdev", "offscreen"};

// The driver SDL started was asked for (SDL_VIDEODRIVER) and shows no window: says so, with the
// drivers this SDL has that would show one.
std::string ShowsNothingReason(const char* driver) {
  std::string others;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || ShowsNothing(name)) continue;
    others += (others.empty() ? "" : ", ") + std::string(name);
  }
  return "the video driver " + Printable(driver) + " (SDL_VIDEODRIVER) shows no window; " +
         (others.empty() ? std::string("this SDL has no driver that shows one")
                         : "these show one: " + others);
}

}  // namespace

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

bool ShowsNothing(std::string_view driver) {
  return std::find(std::begin(DriversShowingNothing), std::end(DriversShowingNothing), driver) !=
         std::end(DriversShowingNothing);
}

SdlSession::~SdlSession() {
  if (Started_) SDL_Quit();
}

void SdlSession::StartVideo() {
  if (!Started_) {
    // Quirk 18: SDL logs some failures on stderr itself ("Wayland display connection closed
    // by server"), before the program's own line says what happened.
    if (SdlQuirkApplies(Sdl3_4_16)) SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
    if (!SDL_Init(SDL_INIT_EVENTS)) throw CannotOpen(SdlReason());
    Started_ = true;
    if (SdlQuirkApplies(Sdl3_4_16)) CatchExitSignals();
  }
  {
    const std::unique_ptr<VideoHold> held = PrepareVideo();
    const QuietLibraries quiet;
    if (!SDL_Init(SDL_INIT_VIDEO)) throw CannotOpen(NoDisplayReason());
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && ShowsNothing(driver)) {
    throw CannotOpen(ShowsNothingReason(driver));
  }
  VideoReady_ = true;
}

void SdlSession::EndNowIfFailed() const {
  if (WindowSystemFailed_ && VideoReady_) {
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

}  // namespace platform
