// The backend for a real display, on SDL2; no SDL type leaves the backend's own files.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/sdl/SdlDesktop.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlWait.h"

namespace platform {

namespace {

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

int32_t DivideRoundingUp(int32_t value, int32_t by) {
  return (value + by - 1) / by;
}

// While an error box waits for its OK, a request to end the program (a logout, Ctrl+C) ends it
// at once, with the error's status: SDL 2.26's message box runs its own loop, which does not
// look at signals.
extern "C" void ExitAtOnce(int) {
  std::_Exit(1);
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    Presenter_.reset();
    // After the window system failed (a window another program destroyed), SDL's clean-up
    // would destroy the window again and bring Xlib's own error report after ours, at a time
    // when SDL has put Xlib's default handler back; the program ends without it.
    if (WindowSystemFailed_) return;
    if (Window_ != nullptr) SDL_DestroyWindow(Window_);
    if (VideoReady_) SDL_Quit();
  }

  void CreateWindow(const std::string& caption, Size clientSize, const Image& icon) override {
    // SDL 2.26 turns a window without a framebuffer of its own (Wayland) into a renderer
    // behind our back unless this hint is "0"; the backend picks the way to draw itself, per
    // video driver, so that what reaches the screen is exactly our pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The activating click on a panel should move the focus to it, as on any desktop; SDL 2.26
    // drops it by default.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    PrepareVideo();
    TakeOverErrorReports();
    {
      const QuietLibraries quiet;
      if (SDL_Init(SDL_INIT_VIDEO) != 0) throw CannotOpen(NoDisplayReason());
    }
    VideoReady_ = true;
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
    SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);

    const char* driver = SDL_GetCurrentVideoDriver();
    Wayland_ = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    // On Wayland the compositor scales: asked for high DPI, SDL 2.26 gives the window a
    // drawable as many times larger as the output's scale, which the renderer fills 1:1.
    const Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (Wayland_ ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    {
      const QuietLibraries quiet;
      Window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 clientSize.Width, clientSize.Height, flags);
    }
    if (Window_ == nullptr) throw CannotOpen(SdlReason());
    PrepareWindow(Window_);
    // Elsewhere the window itself is made as many times larger as the desktop's scale, and
    // every pixel of ours becomes a block of that size.
    Scale_ = DesktopScale(Window_);
    if (Scale_ > 1)
      SDL_SetWindowSize(Window_, clientSize.Width * Scale_, clientSize.Height * Scale_);
    Place();
    if (!icon.Empty()) SetIcon(icon);
  }

  void ShowWindow() override {
    {
      const QuietLibraries quiet;
      SDL_ShowWindow(Window_);
    }
    // SDL 2.26 starts text input (and with it any input method) for every new window; the
    // program takes keys, not text.
    SDL_StopTextInput();
    // A window manager adds its frame only once the window is mapped; if the title bar ended up
    // off a small screen, the window moves down and right until it is on it.
    SDL_PumpEvents();
    Place();
  }

  void Present(const Image& frame, std::span<const Rect> areas) override {
    if (Presenter_ == nullptr) Presenter_ = ChoosePresenter();
    Presenter_->Present(frame, areas, Scale_);
    if (auto failure = TakeWindowSystemError()) Fail(*failure);
  }

  TimePoint Now() override { return Clock::now(); }

  std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) override {
    for (;;) {
      SDL_Event e;
      int got = 0;
      if (!deadline) {
        got = WaitSdlEventTimeout(&e, -1);
      } else {
        const auto left = *deadline - Clock::now();
        // Round up, so that the loop wakes at or after the deadline, never just before it.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        got = ms <= 0 ? SDL_PollEvent(&e)
                      : WaitSdlEventTimeout(&e, static_cast<int>(std::min<int64_t>(ms, 1'000'000)));
      }
      if (auto failure = TakeWindowSystemError()) Fail(*failure);
      if (got == 0) {
        if (deadline && Clock::now() >= *deadline) return std::nullopt;
        continue;
      }
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
          Presenter_ != nullptr) {
        Presenter_->Invalidate();
      }
      // A window that disappears without a close request was destroyed by another program.
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_HIDDEN &&
          WindowDestroyed(Window_)) {
        Fail("the window was closed by another program");
      }
      if (auto event = Translate(e)) return event;
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
    }
  }

  void ReportError(const std::string& message) override {
    std::fprintf(stderr, "masked-sprite: %s\n", message.c_str());
    std::fflush(stderr);
    // The box needs a display; an error before the window exists (a picture that cannot be
    // decoded, say) still gets one wherever a display is announced. When the window system
    // itself failed, there is nothing left to show it on.
    if (WindowSystemFailed_ || (Window_ == nullptr && !DisplayAnnounced())) return;
    std::signal(SIGTERM, ExitAtOnce);
    std::signal(SIGINT, ExitAtOnce);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "masked-sprite", message.c_str(), Window_);
  }

 private:
  [[noreturn]] void Fail(const std::string& failure) {
    WindowSystemFailed_ = true;
    throw std::runtime_error(failure);
  }

  std::unique_ptr<SdlPresenter> ChoosePresenter() {
    // SDL 2.26 has no framebuffer on Wayland: shared-memory buffers of our own take its place,
    // and a renderer where the compositor takes none.
    if (Wayland_) {
      try {
        if (auto native = MakeNativePresenter(Window_)) return native;
      } catch (const DrawError&) {
      }
      return MakeRendererPresenter(Window_);
    }
    try {
      return MakeSurfacePresenter(Window_);
    } catch (const DrawError&) {
      // SDL 2.26's X11 framebuffer knows only some true-colour layouts (not 10-bit or indexed
      // screens); the desktop's own way covers the rest.
      if (auto native = MakeNativePresenter(Window_)) return native;
      throw;
    }
  }

  std::optional<Event> Translate(const SDL_Event& e) const {
    switch (e.type) {
      case SDL_QUIT:
        return Event{.Kind = EventKind::Quit};
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return Event{.Kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp,
                     .KeyCode = VirtualKeyOf(e.key.keysym.sym, e.key.keysym.mod),
                     .Shift = ShiftStateOf(e.key.keysym.mod)};
      case SDL_MOUSEBUTTONDOWN:
        return Event{.Kind = EventKind::MouseDown,
                     .Position = {e.button.x / Scale_, e.button.y / Scale_}};
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            return Event{.Kind = EventKind::Quit};
          case SDL_WINDOWEVENT_FOCUS_LOST:
            return Event{.Kind = EventKind::FocusLost};
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            return Event{.Kind = EventKind::FocusGained};
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
            return Event{.Kind = EventKind::Exposed};
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            return Event{.Kind = EventKind::Resized,
                         .NewSize = {DivideRoundingUp(e.window.data1, Scale_),
                                     DivideRoundingUp(e.window.data2, Scale_)}};
          default:
            return std::nullopt;
        }
      default:
        return std::nullopt;
    }
  }

  // Centres the window in the screen's usable area where it fits; where it does not, its
  // top-left corner, and so its title bar, stays on the screen.
  void Place() {
    // Wayland lets the compositor place windows, and a window that SDL 2.26 moves after it
    // was shown there loses its libdecor frame (title bar and buttons).
    if (Wayland_) return;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(Window_));
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(Window_, &top, &left, &bottom, &right) != 0) {
      top = left = bottom = right = 0;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(Window_, &width, &height);
    const int x = usable.x + left + std::max(0, (usable.w - (width + left + right)) / 2);
    const int y = usable.y + top + std::max(0, (usable.h - (height + top + bottom)) / 2);
    int nowX = 0, nowY = 0;
    SDL_GetWindowPosition(Window_, &nowX, &nowY);
    if (nowX != x || nowY != y) SDL_SetWindowPosition(Window_, x, y);
  }

  void SetIcon(const Image& icon) {
    // The icon's top byte is its alpha.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(icon.Row(0)),
                                                        icon.Width(), icon.Height(), 32,
                                                        icon.Pitch() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return;  // a missing icon is no reason to stop
    SDL_SetWindowIcon(Window_, s);
    SDL_FreeSurface(s);
  }

  bool VideoReady_ = false;
  bool Wayland_ = false;
  bool WindowSystemFailed_ = false;
  int32_t Scale_ = 1;
  SDL_Window* Window_ = nullptr;
  std::unique_ptr<SdlPresenter> Presenter_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
