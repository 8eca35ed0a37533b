// What differs between the window systems SDL drives (X11, Wayland, the plain one of Windows and
// of any other driver), asked of one object that is chosen once, after SDL has started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/IconSet.h"
#include "platform/core/Image.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/SdlPresenter.h"

namespace platform {

// Makes a presenter for the window, or says why it cannot serve there.
using PresenterMaker = std::function<PresenterResult(SDL_Window* window)>;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The flags the main window is created with (hidden until it is shown).
  virtual SDL_WindowFlags WindowFlags() const = 0;
  // Mends what SDL leaves wrong in a new window before it is shown.
  virtual void PrepareWindow(SDL_Window*) {}
  // The scale the desktop states for the window's screen, whole or not, malformed or not; the
  // backend makes it a whole number that fits the screen (WholeScale).
  virtual double DesktopScale(SDL_Window*) const { return 1.0; }
  // The room the window's client area has on its screen, in window units, where the window
  // system knows it better than SDL's usable area less the window's borders.
  virtual std::optional<Size> ClientRoom(SDL_Window*) const { return std::nullopt; }
  // Called when the window's screen or the desktop's settings changed, before the window is
  // scaled anew: whatever the window system asks again.
  virtual void DesktopChanged() {}
  // Whether the compositor may give the window a size of its own (a tile, a maximised window)
  // that the window then keeps, so that the scale fits that size.
  virtual bool SizesWindow() const { return false; }
  // Device pixels per unit of SDL's window sizes, positions and usable areas: 1 where SDL
  // counts in pixels, the compositor's scale where it counts in logical units (Wayland).
  virtual double PixelsPerPoint(SDL_Window*) const { return 1.0; }
  // Whether the window takes the program's icon image from us; Windows takes the square icons of
  // the executable's resources instead, in the size each place and dpi asks for.
  virtual bool TakesIcon() const { return true; }
  // Whether the program places its window itself (centred on the usable area), or leaves that
  // to the compositor.
  virtual bool PlacesWindow() const { return true; }
  // The presenters worth trying, best first.
  virtual std::vector<PresenterMaker> PresenterOrder() const = 0;
  // Called once the window was asked to show: whatever the window system needs to bring it on
  // screen.
  virtual void WindowShown(SDL_Window*) {}
  // Gives the window its icons itself and says so, where SDL would leave some out; otherwise
  // SDL is given them.
  virtual bool WritesIcons(SDL_Window*, const IconSet&) { return false; }
  // An error the window system reported since the last call, worded for the user.
  virtual std::optional<std::string> TakeError() { return std::nullopt; }
  // Whether another program destroyed the window (which SDL does not report).
  virtual bool WindowDestroyed(SDL_Window*) { return false; }
};

// The window system without anything of its own: SDL's framebuffer, placed by the program.
std::unique_ptr<WindowSystem> MakePlainWindowSystem();

}  // namespace platform
