// What the SDL backend does differently per desktop system; only the backend includes this.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/sdl/SdlPresenter.h"

namespace platform {

// Before SDL_Init: chooses the video drivers worth trying and sets SDL's hints for them.
// Throws std::runtime_error ("cannot open the window: ...") when no window system can work.
void PrepareVideo();
// Whether SDL_Init's failure means there was no display, and what to say about it.
std::string NoDisplayReason();

// Silences the chatter some window-system libraries print on stderr (libdecor looking for its
// plugins) for as long as it lives, where the desktop system has such libraries.
class QuietLibraries {
 public:
  QuietLibraries();
  ~QuietLibraries();
  QuietLibraries(const QuietLibraries&) = delete;
  QuietLibraries& operator=(const QuietLibraries&) = delete;

 private:
  int Saved_ = -1;
};

// Before SDL_Init: takes over the window system's own error reports, so that each ends in one
// line of ours.
void TakeOverErrorReports();
// Whether another program destroyed the window (which SDL does not report).
bool WindowDestroyed(SDL_Window* window);
// An error the window system reported since the last call (the window destroyed by another
// program, say), worded for the user.
std::optional<std::string> TakeWindowSystemError();

// The whole-number scale the desktop asks for (Xft.dpi or GDK_SCALE on X11); 1 elsewhere.
int32_t DesktopScale(SDL_Window* window);

// A presenter of the desktop's own for windows that SDL cannot draw into exactly and cheaply
// itself: X11 visuals SDL has no pixel format for, and Wayland, where SDL 2.26 has no
// framebuffer; nothing where there is no such way.
std::unique_ptr<SdlPresenter> MakeNativePresenter(SDL_Window* window);

// Mends what SDL 2.26 leaves wrong in a new window on this desktop: the colormap of an X
// direct-colour visual.
void PrepareWindow(SDL_Window* window);

// Whether an error box can be shown: a display is announced or the window exists.
bool DisplayAnnounced();

}  // namespace platform
