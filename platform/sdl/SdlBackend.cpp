// The backend for a real display, on SDL 3; no SDL type leaves the backend's own folder.
#include "platform/sdl/SdlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/core/DeviceGeometry.h"
#include "platform/core/Scale.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/Exits.h"
#include "platform/sdl/Printable.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlQuirk.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {

namespace {

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

// SDL's video drivers that start without a display and open windows nobody sees: "dummy" and
// "evdev" (the dummy driver reading evdev's input) keep windows in memory only, "offscreen"
// draws them into buffers of its own.
constexpr std::string_view DriversShowingNothing[] = {"dummy", "evdev", "offscreen"};

bool ShowsNothing(std::string_view driver) {
  return std::find(std::begin(DriversShowingNothing), std::end(DriversShowingNothing), driver) !=
         std::end(DriversShowingNothing);
}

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

class SdlBackend final : public Backend {
 public:
  SdlBackend() { CatchStackOverflow(); }

  ~SdlBackend() override {
    // After the window system failed (a window another program destroyed, a compositor
    // gone), SDL's clean-up would destroy the window again and bring Xlib's own error report
    // after ours, or talk to a compositor that is no more: the program ends without it, with
    // the error's status, and what SDL holds goes with the process.
    if (WindowSystemFailed_ && VideoReady_) {
      std::fflush(nullptr);
      std::_Exit(1);
    }
    Presenter_.reset();
    if (Window_ != nullptr) SDL_DestroyWindow(Window_);
    System_.reset();
    if (SdlStarted_) SDL_Quit();
  }

  void CreateWindow(const std::string& caption, Size clientSize, const IconSet& icons) override {
    // Quirk 10: the activating click on a panel should move the focus to it, as on any
    // desktop; SDL drops it by default.
    if (SdlQuirkApplies(Sdl3_4_16)) SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The app id (Wayland) and window class (X11) by which desktops find the desktop entry
    // named after it, and with it the theme's icons.
    SDL_SetAppMetadata("Masked Sprite", nullptr, MASKED_SPRITE_APP_ID);
    try {
      StartVideo();
    } catch (const std::runtime_error&) {
      // No display was reached, so there is none to show an error box on either.
      WindowSystemFailed_ = true;
      throw;
    }
    System_ = DecideWindowSystem();
    SDL_SetEventEnabled(SDL_EVENT_MOUSE_MOTION, false);
    {
      const QuietLibraries quiet;
      Window_ = SDL_CreateWindow(caption.c_str(), clientSize.Width, clientSize.Height,
                                 System_->WindowFlags());
    }
    if (Window_ == nullptr) throw CannotOpen(SdlReason());
    System_->PrepareWindow(Window_);
    ClientSize_ = clientSize;
    Rescale();
    Place(Framed::NotYet);
    // The icons follow the first frame: window managers and task bars take them whenever they
    // change, and the first frame need not wait for them.
    if (!icons.Empty() && System_->TakesIcon()) PendingIcons_ = icons;
  }

  void ShowWindow() override {
    {
      const QuietLibraries quiet;
      SDL_ShowWindow(Window_);
      System_->WindowShown(Window_);
    }
    // A window manager adds its frame only once the window is mapped; if the title bar ended up
    // off a small screen, the window moves down and right until it is on it.
    SDL_PumpEvents();
    Remeasure();
    Place(Framed::Yes);
  }

  void Present(const Image& frame, std::span<const Rect> areas) override {
    try {
      if (Presenter_ == nullptr) Presenter_ = ChoosePresenter();
      Presenter_->Present(frame, areas, Geometry_);
    } catch (const std::runtime_error&) {
      // A presenter that failed because the connection is gone says so as the window system
      // words it, as when the loop finds the loss.
      if (auto failure = System_->TakeError()) Fail(*failure);
      throw;
    }
    if (PendingIcons_) SetIcon(*std::exchange(PendingIcons_, std::nullopt));
    if (auto failure = System_->TakeError()) Fail(*failure);
  }

  TimePoint Now() override { return Clock::now(); }

  std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) override {
    bool endedEarly = false;
    for (;;) {
      SDL_Event e;
      bool got = false;
      if (!deadline) {
        got = SDL_WaitEventTimeout(&e, -1);
      } else {
        const auto left = *deadline - Clock::now();
        // Round up, so that the loop wakes at or after the deadline, never just before it.
        // Quirk 17: after a wait that ended early, one millisecond more.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (ms > 0 && endedEarly && SdlQuirkApplies(Sdl3_4_16)) ++ms;
        got = ms <= 0
                  ? SDL_PollEvent(&e)
                  : SDL_WaitEventTimeout(&e, static_cast<Sint32>(std::min<int64_t>(ms, 1'000'000)));
      }
      if (auto failure = System_->TakeError()) Fail(*failure);
      if (!got) {
        if (deadline && Clock::now() >= *deadline) return std::nullopt;
        endedEarly = true;
        continue;
      }
      // SDL takes the window's new size as it reads the display's events, and so no sooner than
      // the event that reports it.
      Remeasure();
      // A window that disappears without a close request was destroyed by another program.
      if (e.type == SDL_EVENT_WINDOW_HIDDEN && System_->WindowDestroyed(Window_)) {
        Fail("the window was closed by another program");
      }
      // Moved to a screen of another scale, or the desktop's scale changed (the output's
      // setting, the compositor's preferred scale): drawn anew at the new one.
      if (e.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED ||
          e.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED ||
          e.type == SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED ||
          e.type == SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED) {
        System_->DesktopChanged();
        if (Rescale()) return Event{.Kind = EventKind::Exposed};
      }
      // A size the compositor gave the window (a tile, a maximised window): the scale fits it,
      // and the program is told the window's new size in blocks of that scale.
      if (e.type == SDL_EVENT_WINDOW_RESIZED && System_->SizesWindow()) TakeGivenSize(e.window);
      if (auto event = Translate(e)) return event;
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
    }
  }

  void ReportError(const std::string& message) override {
    WriteErrorLine("masked-sprite: " + message + "\n");
    // The box needs a display SDL has reached: an error before the window exists (a picture
    // that cannot be decoded, say) reaches it first, and gets no box where it cannot. When the
    // window system itself failed, there is nothing left to show it on.
    if (WindowSystemFailed_) return;
    if (!VideoReady_) {
      try {
        StartVideo();
      } catch (const std::runtime_error&) {
        return;
      }
    }
    // Quirk 9: SDL's message box runs a loop, or a child process, that does not look at
    // signals; the box runs apart, and a signal ends it with the program.
    if (SdlQuirkApplies(Sdl3_4_16)) {
      ShowErrorBox(message, Window_);
    } else {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "masked-sprite", message.c_str(), Window_);
    }
  }

 private:
  // SDL's events first, so that its signal handlers exist to be taken over before anything
  // can block on a display; then the video driver, quietly.
  void StartVideo() {
    if (!SdlStarted_) {
      // Quirk 18: SDL logs some failures on stderr itself ("Wayland display connection closed
      // by server"), before the program's own line says what happened.
      if (SdlQuirkApplies(Sdl3_4_16)) SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
      if (!SDL_Init(SDL_INIT_EVENTS)) throw CannotOpen(SdlReason());
      SdlStarted_ = true;
      if (SdlQuirkApplies(Sdl3_4_16)) CatchExitSignals();
    }
    {
      const std::unique_ptr<VideoHold> held = PrepareVideo();
      const QuietLibraries quiet;
      if (!SDL_Init(SDL_INIT_VIDEO)) throw CannotOpen(NoDisplayReason());
    }
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr && ShowsNothing(driver)) {
      throw CannotOpen(ShowsNothingReason(driver));
    }
    VideoReady_ = true;
  }

  [[noreturn]] void Fail(const std::string& failure) {
    WindowSystemFailed_ = true;
    throw std::runtime_error(failure);
  }

  // The first presenter of the window system's order that serves; when none does, every
  // reason is given.
  std::unique_ptr<SdlPresenter> ChoosePresenter() {
    std::string reasons;
    for (const PresenterMaker& make : System_->PresenterOrder()) {
      PresenterResult result = make(Window_);
      if (result.Presenter != nullptr) return std::move(result.Presenter);
      reasons += (reasons.empty() ? "" : "; ") + result.Reason;
    }
    throw DrawError(reasons.empty() ? "no way to draw on this display" : reasons);
  }

  std::optional<Event> Translate(const SDL_Event& e) const {
    switch (e.type) {
      case SDL_EVENT_QUIT:
      case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        return Event{.Kind = EventKind::Quit};
      case SDL_EVENT_KEY_DOWN:
      case SDL_EVENT_KEY_UP:
        return Event{.Kind = e.type == SDL_EVENT_KEY_DOWN ? EventKind::KeyDown : EventKind::KeyUp,
                     .KeyCode = VirtualKeyOf(e.key.key, e.key.mod),
                     .Shift = ShiftStateOf(e.key.mod)};
      case SDL_EVENT_MOUSE_BUTTON_DOWN: {
        // SDL gives the position in window units; on Wayland those are logical, a fractional
        // number of device pixels each.
        return Event{.Kind = EventKind::MouseDown,
                     .Position = Geometry_.FramePointOf(e.button.x, e.button.y)};
      }
      case SDL_EVENT_WINDOW_FOCUS_LOST:
        return Event{.Kind = EventKind::FocusLost};
      case SDL_EVENT_WINDOW_FOCUS_GAINED:
        return Event{.Kind = EventKind::FocusGained};
      case SDL_EVENT_WINDOW_EXPOSED:
      case SDL_EVENT_WINDOW_RESTORED:
      // The same window in other pixels (moved to an output of another scale): drawn anew.
      case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        return Event{.Kind = EventKind::Exposed};
      case SDL_EVENT_WINDOW_RESIZED: {
        // A window that is no whole number of blocks shows the part of the last one.
        return Event{.Kind = EventKind::Resized, .NewSize = Geometry_.Blocks()};
      }
      default:
        return std::nullopt;
    }
  }

  // The geometry at the window's present size, at the scale Rescale set.
  void Remeasure() {
    int width = 0, height = 0;
    SDL_GetWindowSize(Window_, &width, &height);
    Geometry_ = DeviceGeometry::OfWindow(Geometry_.Scale(), Geometry_.PerPoint(), {width, height});
  }

  // The window's size in window units at `scale`, as the program makes it.
  Size MadeSize(int32_t scale, double perPoint) const {
    return {PointsFor(ClientSize_.Width * scale, perPoint),
            PointsFor(ClientSize_.Height * scale, perPoint)};
  }

  // The room the client area has, in window units: what the window system says, else the
  // screen's usable area less the window's frame; and no more than a size the compositor gave.
  Size ClientRoom() const {
    Size room;
    if (auto said = System_->ClientRoom(Window_)) {
      room = *said;
    } else {
      const SDL_DisplayID display = SDL_GetDisplayForWindow(Window_);
      SDL_Rect usable{};
      if (display == 0 || !SDL_GetDisplayUsableBounds(display, &usable)) {
        // Nothing known to fit into: the scale is the desktop's.
        usable.w = usable.h = std::numeric_limits<int>::max() / 64;
      }
      int top = 0, left = 0, bottom = 0, right = 0;
      if (!SDL_GetWindowBordersSize(Window_, &top, &left, &bottom, &right)) {
        top = left = bottom = right = 0;
      }
      // The frame keeps its size whatever our scale, so the client area gets what it leaves.
      room = {usable.w - left - right, usable.h - top - bottom};
    }
    if (Given_) {
      room = {std::min(room.Width, Given_->Width), std::min(room.Height, Given_->Height)};
    }
    return room;
  }

  // Makes the window as many times larger as the whole-number scale of its screen, so that every
  // pixel of ours becomes a block of that size, and gives it the size in window units whose
  // device pixels the frame fills, unless the compositor gave it one; says whether anything
  // changed.
  bool Rescale() {
    const double desktop = System_->DesktopScale(Window_);
    const double perPoint = System_->PixelsPerPoint(Window_);
    const auto pixels = [perPoint](int points) {
      return static_cast<int32_t>(
          std::min<double>(std::floor(points * perPoint), std::numeric_limits<int32_t>::max()));
    };
    const Size room = ClientRoom();
    const int32_t scale =
        WholeScale(desktop, ClientSize_, {pixels(room.Width), pixels(room.Height)});
    if (scale == Geometry_.Scale() && perPoint == Geometry_.PerPoint()) {
      Remeasure();
      return false;
    }
    Geometry_ = DeviceGeometry(scale, perPoint, Geometry_.Device());
    if (!Given_) {
      const Size made = MadeSize(scale, perPoint);
      int nowWidth = 0, nowHeight = 0;
      SDL_GetWindowSize(Window_, &nowWidth, &nowHeight);
      if (made.Width != nowWidth || made.Height != nowHeight) {
        SDL_SetWindowSize(Window_, made.Width, made.Height);
      }
    }
    Remeasure();
    return true;
  }

  // A resize to other than the size the program made the window came from the compositor; one
  // that SDL reports after the window has had another size since is left alone. The window keeps
  // that size and its scale fits it, until the compositor gives it back the size made.
  void TakeGivenSize(const SDL_WindowEvent& resized) {
    int nowWidth = 0, nowHeight = 0;
    SDL_GetWindowSize(Window_, &nowWidth, &nowHeight);
    if (resized.data1 != nowWidth || resized.data2 != nowHeight) return;
    const Size now{nowWidth, nowHeight};
    Given_ = now == MadeSize(Geometry_.Scale(), Geometry_.PerPoint()) ? std::nullopt
                                                                      : std::optional<Size>(now);
    Rescale();
  }

  // Whether a window manager has framed the window yet (it does once the window is shown).
  enum class Framed { NotYet, Yes };

  // Centres the window in the screen's usable area where it fits; where it does not, its
  // top-left corner, and so its title bar, stays on the screen.
  void Place(Framed framed) {
    if (!System_->PlacesWindow()) return;
    const SDL_DisplayID display = SDL_GetDisplayForWindow(Window_);
    SDL_Rect usable{};
    if (display == 0 || !SDL_GetDisplayUsableBounds(display, &usable)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!SDL_GetWindowBordersSize(Window_, &top, &left, &bottom, &right)) {
      top = left = bottom = right = 0;
    }
    // The size the program made the window, not the one it has now: someone may have resized it
    // already while it was being shown, and it is the window as made that is centred.
    const auto [width, height] = MadeSize(Geometry_.Scale(), Geometry_.PerPoint());
    // Quirk 13: a window larger than the screen is placed only once its frame is known. SDL
    // moves it where it was placed before, less the frame, when it shows it, and openbox then
    // drops the move that brings the title bar back on the screen.
    if (framed == Framed::NotYet && (width > usable.w || height > usable.h) &&
        SdlQuirkApplies(Sdl3_4_16)) {
      return;
    }
    const int x = usable.x + left + std::max(0, (usable.w - (width + left + right)) / 2);
    const int y = usable.y + top + std::max(0, (usable.h - (height + top + bottom)) / 2);
    int nowX = 0, nowY = 0;
    SDL_GetWindowPosition(Window_, &nowX, &nowY);
    if (nowX != x || nowY != y) SDL_SetWindowPosition(Window_, x, y);
  }

  // Square icons in every size the desktops show, the largest as SDL's main image and the
  // others as its alternates, so that no window manager or task bar squeezes or blurs one.
  void SetIcon(const IconSet& icons) {
    if (System_->WritesIcons(Window_, icons)) return;
    // The icons' words are little-endian ARGB, which is BGRA byte by byte. SDL only reads the
    // pixels of a surface made over them, and copies what it keeps.
    const auto surfaceOf = [](const SquareIcon& icon) {
      return SDL_CreateSurfaceFrom(icon.Side, icon.Side, SDL_PIXELFORMAT_BGRA32,
                                   const_cast<uint8_t*>(icon.Pixels.data()), icon.Side * 4);
    };
    SDL_Surface* main = surfaceOf(icons.Icons().back());
    if (main == nullptr) return;  // a missing icon is no reason to stop
    for (size_t i = 0; i + 1 < icons.Icons().size(); ++i) {
      SDL_Surface* alternate = surfaceOf(icons.Icons()[i]);
      if (alternate == nullptr) continue;
      SDL_AddSurfaceAlternateImage(main, alternate);
      SDL_DestroySurface(alternate);
    }
    SDL_SetWindowIcon(Window_, main);
    SDL_DestroySurface(main);
  }

  bool SdlStarted_ = false;
  bool VideoReady_ = false;
  bool WindowSystemFailed_ = false;
  // The scale and the window's device pixels, as Rescale and Remeasure last found them.
  DeviceGeometry Geometry_;
  // The size in window units the compositor gave the window, where it is not the one made.
  std::optional<Size> Given_;
  // The client area of the layout in our pixels, which each scale enlarges.
  Size ClientSize_;
  std::unique_ptr<WindowSystem> System_;
  SDL_Window* Window_ = nullptr;
  std::unique_ptr<SdlPresenter> Presenter_;
  // The window's icons until the first frame is on screen.
  std::optional<IconSet> PendingIcons_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
