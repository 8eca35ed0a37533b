// What the SDL backend does around SDL's start on this operating system: which video drivers
// to try, what to say when none starts, and which window system SDL started.
#pragma once

#include <memory>
#include <string>

#include "platform/sdl/WindowSystem.h"

namespace platform {

// What must stay open until SDL_Init has returned (a display server's first connection).
class VideoHold {
 public:
  virtual ~VideoHold() = default;
};

// Before SDL_Init: chooses the video drivers worth trying and prepares them (hints, error
// handlers, a screen SDL could not start on); what it returns is kept until SDL_Init has
// returned. Throws std::runtime_error ("cannot open the window: ...") when no window system
// can work.
[[nodiscard]] std::unique_ptr<VideoHold> PrepareVideo();
// What SDL_Init's failure means, worded for the user.
std::string NoDisplayReason();
// After SDL_Init: the window system of the video driver SDL started.
std::unique_ptr<WindowSystem> DecideWindowSystem();

// Silences the chatter some window-system libraries print on stderr (libdecor looking for its
// plugins) for as long as it lives, where this system has such libraries.
class QuietLibraries {
 public:
  QuietLibraries();
  ~QuietLibraries();
  QuietLibraries(const QuietLibraries&) = delete;
  QuietLibraries& operator=(const QuietLibraries&) = delete;

 private:
  int Saved_ = -1;
};

}  // namespace platform
