// The backend for a real display, on SDL2; no SDL type leaves its source file.
#include "platform/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/SdlKeyMap.h"

namespace platform {

namespace {

std::optional<Event> Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return Event{.Kind = EventKind::Quit};
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return Event{.Kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp,
                   .KeyCode = VirtualKeyOf(e.key.keysym.sym),
                   .Shift = ShiftStateOf(e.key.keysym.mod)};
    case SDL_MOUSEBUTTONDOWN:
      return Event{.Kind = EventKind::MouseDown, .Position = {e.button.x, e.button.y}};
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
          return Event{.Kind = EventKind::Resized, .NewSize = {e.window.data1, e.window.data2}};
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

bool Announced(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    if (Window_ != nullptr) SDL_DestroyWindow(Window_);
    if (VideoReady_) SDL_Quit();
  }

  void CreateWindow(const std::string& caption, Size clientSize, const Image& icon) override {
    // A plain software surface, so that what reaches the screen is exactly our pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The activating click on a panel should move the focus to it, as on any desktop.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const bool driverAsked = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverAsked) {
      // Only the window systems that announce themselves are tried: SDL would otherwise try
      // each in turn, let their libraries print to stderr, and fall back to drivers that show
      // nothing at all.
      std::string drivers;
      if (Announced("DISPLAY")) drivers = "x11";
      if (Announced("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) throw CannotOpen("no display found (DISPLAY is not set)");
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      if (driverAsked) throw CannotOpen(SDL_GetError());
      const char* variable = Announced("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
      throw CannotOpen(std::string("no display found at ") + variable + "=" + SDL_getenv(variable));
    }
    VideoReady_ = true;
    // Should SDL still end up on a driver that shows nothing, that is no display either,
    // unless such a driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverAsked && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      SDL_Quit();
      VideoReady_ = false;
      throw CannotOpen("no display found");
    }
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
    SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
    Window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               clientSize.Width, clientSize.Height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (Window_ == nullptr) throw CannotOpen(SDL_GetError());
    if (!icon.Empty()) SetIcon(icon);
  }

  void ShowWindow() override {
    SDL_ShowWindow(Window_);
    SDL_StopTextInput();
  }

  void Present(const Image& frame, std::span<const Rect> areas) override {
    if (Surface_ == nullptr) Surface_ = SDL_GetWindowSurface(Window_);
    if (Surface_ == nullptr)
      throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
    const Rect target = Intersect({0, 0, Surface_->w, Surface_->h}, frame.Bounds());
    Rects_.clear();
    if (SDL_MUSTLOCK(Surface_) && SDL_LockSurface(Surface_) != 0) {
      throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
    }
    for (const Rect& area : areas) {
      const Rect r = Intersect(area, target);
      if (r.Empty()) continue;
      auto* out = static_cast<Uint8*>(Surface_->pixels) +
                  static_cast<size_t>(r.Y) * Surface_->pitch +
                  static_cast<size_t>(r.X) * Surface_->format->BytesPerPixel;
      SDL_ConvertPixels(r.Width, r.Height, SDL_PIXELFORMAT_RGB888, frame.Row(r.Y) + r.X,
                        frame.Pitch() * 4, Surface_->format->format, out, Surface_->pitch);
      Rects_.push_back({r.X, r.Y, r.Width, r.Height});
    }
    if (SDL_MUSTLOCK(Surface_)) SDL_UnlockSurface(Surface_);
    if (!Rects_.empty()) {
      SDL_UpdateWindowSurfaceRects(Window_, Rects_.data(), static_cast<int>(Rects_.size()));
    }
  }

  TimePoint Now() override { return Clock::now(); }

  std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) override {
    for (;;) {
      SDL_Event e;
      int got = 0;
      if (!deadline) {
        got = SDL_WaitEvent(&e);
      } else {
        const auto left = *deadline - Clock::now();
        // Round up, so that the loop wakes at or after the deadline, never just before it.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        got = ms <= 0
                  ? SDL_PollEvent(&e)
                  : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(ms, 1'000'000)));
      }
      if (got == 0) {
        if (deadline && Clock::now() >= *deadline) return std::nullopt;
        continue;
      }
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Surface_ = nullptr;  // SDL replaces the window surface on a resize
      }
      if (auto event = Translate(e)) return event;
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
    }
  }

  void ReportError(const std::string& message) override {
    std::fprintf(stderr, "masked-sprite: %s\n", message.c_str());
    std::fflush(stderr);
    // The box needs a display; an error before the window exists (a picture that cannot be
    // decoded, say) still gets one wherever a display is announced.
    if (Window_ != nullptr || Announced("DISPLAY") || Announced("WAYLAND_DISPLAY")) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "masked-sprite", message.c_str(), Window_);
    }
  }

 private:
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
  SDL_Window* Window_ = nullptr;
  SDL_Surface* Surface_ = nullptr;
  std::vector<SDL_Rect> Rects_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
