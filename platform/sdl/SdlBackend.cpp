// The backend for a real display, on SDL 3; no SDL type leaves the backend's own folder.
#include "platform/sdl/SdlBackend.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/core/DeviceGeometry.h"
#include "platform/core/Scale.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/Exits.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/SdlEvents.h"
#include "platform/sdl/SdlIcons.h"
#include "platform/sdl/SdlPlacement.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlQuirk.h"
#include "platform/sdl/SdlSession.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {

namespace {

class SdlBackend final : public Backend {
 public:
  SdlBackend() { CatchStackOverflow(); }

  // What SDL made goes before SDL ends (Session_, the first member, is the last to go).
  ~SdlBackend() override {
    Session_.EndNowIfFailed();
    Presenter_.reset();
    if (Window_ != nullptr) SDL_DestroyWindow(Window_);
    System_.reset();
  }

  void CreateWindow(const std::string& caption, Size clientSize, const IconSet& icons) override {
    // Quirk 10: the activating click on a panel should move the focus to it, as on any
    // desktop; SDL drops it by default.
    if (SdlQuirkApplies(Sdl3_4_16)) SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The app id (Wayland) and window class (X11) by which desktops find the desktop entry
    // named after it, and with it the theme's icons.
    SDL_SetAppMetadata("Masked Sprite", nullptr, MASKED_SPRITE_APP_ID);
    try {
      Session_.StartVideo();
    } catch (const std::runtime_error&) {
      // No display was reached, so there is none to show an error box on either.
      Session_.WindowSystemFailed();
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
    if (PendingIcons_) SetIcons(*std::exchange(PendingIcons_, std::nullopt));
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
      // Drawn anew at the new scale.
      if (MayChangeScale(e)) {
        System_->DesktopChanged();
        if (Rescale()) return Event{.Kind = EventKind::Exposed};
      }
      // A size the compositor gave the window (a tile, a maximised window): the scale fits it,
      // and the program is told the window's new size in blocks of that scale.
      if (e.type == SDL_EVENT_WINDOW_RESIZED && System_->SizesWindow()) TakeGivenSize(e.window);
      if (auto event = TranslateEvent(e, Geometry_)) return event;
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
    }
  }

  void ReportError(const std::string& message) override {
    WriteErrorLine("masked-sprite: " + message + "\n");
    // The box needs a display SDL has reached: an error before the window exists (a picture
    // that cannot be decoded, say) reaches it first, and gets no box where it cannot. When the
    // window system itself failed, there is nothing left to show it on.
    if (Session_.Failed()) return;
    if (!Session_.VideoReady()) {
      try {
        Session_.StartVideo();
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
  [[noreturn]] void Fail(const std::string& failure) {
    Session_.WindowSystemFailed();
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

  // The geometry at the window's present size, at the scale Rescale set.
  void Remeasure() {
    int width = 0, height = 0;
    SDL_GetWindowSize(Window_, &width, &height);
    Geometry_ = DeviceGeometry::OfWindow(Geometry_.Scale(), Geometry_.PerPoint(), {width, height});
  }

  // The window's size in window units at `scale`, as the program makes it.
  Size MadeSize(int32_t scale, double perPoint) const {
    return WindowPointsFor(ClientSize_, scale, perPoint);
  }

  // The room the client area has, in window units: what the window system says, else the
  // screen's usable area less the window's frame; and no more than a size the compositor gave.
  Size ClientRoom() const {
    const std::optional<Size> said = System_->ClientRoom(Window_);
    Size room = said ? *said : RoomLeft(UsableAreaOf(Window_), BordersOf(Window_));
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
    const Size room = ClientRoom();
    const int32_t scale =
        WholeScale(desktop, ClientSize_,
                   {PixelsWithin(room.Width, perPoint), PixelsWithin(room.Height, perPoint)});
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

  // Centres the window as it was made, not as it is now: someone may have resized it already
  // while it was being shown, and it is the window as made that is centred.
  void Place(Framed framed) {
    if (System_->PlacesWindow()) {
      PlaceWindow(Window_, MadeSize(Geometry_.Scale(), Geometry_.PerPoint()), framed);
    }
  }

  void SetIcons(const IconSet& icons) {
    if (!System_->WritesIcons(Window_, icons)) GiveIcons(Window_, icons);
  }

  SdlSession Session_;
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
