// The Wayland window system: our own shared-memory buffers, the compositor's scale and
// placement, and what it takes to bring a window on screen.
#include "platform/sdl/wayland/WaylandWindowSystem.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/Printable.h"
#include "platform/sdl/SdlQuirk.h"
#include "platform/sdl/wayland/WaylandGlobals.h"
#include "platform/sdl/wayland/WaylandPresenter.h"
#include "platform/sdl/wayland/WaylandRoom.h"

namespace platform {

namespace {

// Compositors state scales in 120ths. SDL works an output's scale out from its logical size,
// which the compositor rounded to whole logical pixels (1400 pixels at 1.5 are 933 logical,
// which gives 1.50054): the nearest step is the scale the output was set to.
double InScaleSteps(double scale) {
  constexpr double Steps = 120.0;
  return std::round(scale * Steps) / Steps;
}

wl_display* SdlDisplay() {
  return static_cast<wl_display*>(SDL_GetPointerProperty(
      SDL_GetGlobalProperties(), SDL_PROP_GLOBAL_VIDEO_WAYLAND_WL_DISPLAY_POINTER, nullptr));
}

// The height of the title bar libdecor's cairo plugin draws, in logical units, inside the
// window's geometry where the compositor leaves the decorations to the client.
constexpr int32_t LibdecorTitleBarHeight = 24;

class WaylandWindowSystem final : public WindowSystem {
 public:
  WaylandWindowSystem() : Globals_(SdlDisplay()), Room_(AskWaylandRoom(Globals_)) {}

  // Quirk 23: the room the compositor gives a window: its suggested bounds, else its work area
  // where it maximises windows, else the output's logical size; less the title bar libdecor draws
  // where the compositor does not draw it. What the compositor says holds for the output it opens
  // new windows on, so with several outputs only the window's output counts. SDL's usable area
  // on Wayland is the whole output, and its bounds stay inside it (libsdl-org/SDL#11407, #13963).
  std::optional<Size> ClientRoom(SDL_Window* window) const override {
    if (!SdlQuirkApplies(Sdl3_4_16)) return std::nullopt;
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    SDL_Rect output{};
    if (display == 0 || !SDL_GetDisplayBounds(display, &output)) return std::nullopt;
    Size room{output.w, output.h};
    int displays = 0;
    SDL_free(SDL_GetDisplays(&displays));
    const std::optional<Size> said = Room_.Bounds ? Room_.Bounds : Room_.Maximized;
    if (displays == 1 && said) {
      room = {std::min(room.Width, said->Width), std::min(room.Height, said->Height)};
    }
    if (!Room_.CompositorDecorates) room.Height -= LibdecorTitleBarHeight;
    return Size{std::max(room.Width, 1), std::max(room.Height, 1)};
  }

  // A new output, another scale: the compositor's bounds may have changed with it.
  void DesktopChanged() override { Room_ = AskWaylandRoom(Globals_); }

  // Tiling compositors (sway's default) and maximised windows get the compositor's size.
  bool SizesWindow() const override { return true; }

  // With high pixel density SDL reports the compositor's scale and gives the surface a viewport
  // the window's logical size, which our buffers fill in device pixels.
  SDL_WindowFlags WindowFlags() const override {
    return SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  }

  // The scale the compositor prefers for the window where it says so (fractional scaling);
  // otherwise (Quirk 16) the scale of the window's output, which SDL works out from the output's
  // logical size, fractional too, and follows when the output's setting changes (SDL's window scale
  // follows only outputs entered and left).
  double DesktopScale(SDL_Window* window) const override {
    if (!Globals_.FractionalScale && SdlQuirkApplies(Sdl3_4_16)) {
      const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(window));
      if (mode != nullptr && mode->pixel_density > 0.0F) return InScaleSteps(mode->pixel_density);
    }
    return SDL_GetWindowDisplayScale(window);
  }

  // With a viewport, a buffer of any size fills the window: the compositor's scale, so that it
  // shows our device pixels 1:1. Without, SDL gives the surface a whole buffer scale.
  double PixelsPerPoint(SDL_Window* window) const override {
    if (Globals_.Viewporter) return DesktopScale(window);
    const float density = SDL_GetWindowPixelDensity(window);
    return density > 0.0F ? density : 1.0;
  }

  // Wayland lets the compositor place windows.
  bool PlacesWindow() const override { return false; }

  std::vector<PresenterMaker> PresenterOrder() const override {
    // Quirk 3: SDL has no Wayland framebuffer of its own (its window surface goes through a
    // GL texture, and loads EGL and Mesa), so our own shared-memory buffers come first.
    if (!SdlQuirkApplies(Sdl3_4_16)) return {MakeSurfacePresenter};
    return {[this](SDL_Window* window) { return MakeWaylandPresenter(window, Globals_); },
            MakeSurfacePresenter};
  }

  // Quirk 20: a compositor that goes away (killed, crashed) makes SDL send its quit event, as a
  // close would; the connection tells the two apart. SDL marks a failed read in it; a failed write
  // (the compositor gone while we drew) leaves only the socket's hang-up to see.
  std::optional<std::string> TakeError() override {
    if (Reported_ || !SdlQuirkApplies(Sdl3_4_16)) return std::nullopt;
    auto* display = static_cast<wl_display*>(SDL_GetPointerProperty(
        SDL_GetGlobalProperties(), SDL_PROP_GLOBAL_VIDEO_WAYLAND_WL_DISPLAY_POINTER, nullptr));
    if (display == nullptr) return std::nullopt;
    pollfd socket{wl_display_get_fd(display), 0, 0};
    const bool hungUp = poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR)) != 0;
    if (wl_display_get_error(display) == 0 && !hungUp) {
      // The connection held after the window was shown: start-up is over.
      Started_ = Shown_;
      return std::nullopt;
    }
    Reported_ = true;
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    const std::string shown = name != nullptr && *name != '\0' ? Printable(name) : "wayland-0";
    if (!Started_)
      return "the display " + shown + " closed the connection while the program started";
    return "the connection to the display " + shown + " was lost";
  }

  void WindowShown(SDL_Window*) override { Shown_ = true; }

 private:
  // Bound once, for the room probe, the presenter and the scale.
  WaylandGlobals Globals_;
  WaylandRoom Room_;
  bool Reported_ = false;
  // Whether the window was shown, and whether the connection held after that: a compositor that
  // hung up before is seen to only now and then, and it hung up while the program started.
  bool Shown_ = false;
  bool Started_ = false;
};

}  // namespace

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem() {
  return std::make_unique<WaylandWindowSystem>();
}

}  // namespace platform
