// The backend for a web page, on Emscripten's HTML5 API: the window is the page's canvas.
#include "platform/browser/BrowserBackend.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/browser/CanvasPage.h"
#include "platform/core/EventLoop.h"
#include "platform/core/Keys.h"
#include "platform/core/TouchSteering.h"

namespace platform {

namespace {

constexpr unsigned short MainButton = 0;
// How long a due tick may wait for others due soon after it, so that they run in one task of
// the page: the timers of two arrow keys held together tick a few milliseconds apart, and a
// task costs the page more than the ticks in it.
constexpr auto TimerSlack = std::chrono::milliseconds{5};
// The canvas's ImageData takes bytes R, G, B, A: in a little-endian word red is the low byte
// and alpha the top one. Alpha is written as the frame is packed, so nothing touches the
// pixels afterwards.
constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint32_t GreenByte = 0x0000FF00u;
constexpr uint32_t LowByte = 0xFFu;

uint32_t CanvasPixel(Color c) {
  return Opaque | ((c & LowByte) << 16) | (c & GreenByte) | ((c >> 16) & LowByte);
}

std::runtime_error CannotOpen(const std::string& reason) {
  return std::runtime_error("cannot open the window: " + reason);
}

int16_t ShiftStateOf(const EmscriptenKeyboardEvent& e) {
  return static_cast<int16_t>((e.shiftKey ? ShiftMask : 0) | (e.ctrlKey ? CtrlMask : 0) |
                              (e.altKey ? AltMask : 0));
}

// The program's keys (ProgramKeys), with Shift or alone. With Ctrl, Alt or the
// system key they belong to the browser (Alt+Left goes back, Ctrl+Tab changes tabs), as does
// every other key.
bool TakesKey(const EmscriptenKeyboardEvent& e) {
  return IsProgramKey(e.keyCode) && !e.ctrlKey && !e.altKey && !e.metaKey;
}

// The page must return to the browser between its tasks, so the program never waits: each input
// handler and the timeout set for the next due tick deliver what has come and what is due, and
// return.
class BrowserBackend final : public Backend {
 public:
  ~BrowserBackend() override { StopListening(); }

  void CreateWindow(const std::string& /*caption*/, Size clientSize,
                    const IconSet& /*icons*/) override {
    // The page's own <title> and <link rel="icon"> name the program and show its icon: the
    // window has no title bar of its own on the page.
    if (!SetUpCanvas(clientSize.Width, clientSize.Height, OnLayoutChanged, this)) {
      throw CannotOpen("the page has no canvas with the id \"canvas\" that draws in 2D");
    }
    Size_ = clientSize;
    TakeLayout();
    // Only the canvas listens, so the keys reach the program only while it has the focus, and
    // the page can hold other things that take keys of their own.
    const bool listening =
        emscripten_set_keydown_callback(CanvasSelector, this, false, OnKey) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_keyup_callback(CanvasSelector, this, false, OnKey) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_mousedown_callback(CanvasSelector, this, false, OnMouseDown) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_focus_callback(CanvasSelector, this, false, OnFocus) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_blur_callback(CanvasSelector, this, false, OnFocus) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_touchstart_callback(CanvasSelector, this, false, OnTouch) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_touchmove_callback(CanvasSelector, this, false, OnTouch) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_touchend_callback(CanvasSelector, this, false, OnTouch) ==
            EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_touchcancel_callback(CanvasSelector, this, false, OnTouch) ==
            EMSCRIPTEN_RESULT_SUCCESS;
    if (!listening) throw CannotOpen("the page does not let the program listen on its canvas");
  }

  // The page opens with the keys going to the program.
  void ShowWindow() override { FocusCanvas(); }

  // Packs the areas now, each pixel as a block of the layout's scale; once the loop has
  // delivered all that came and was due, the page puts them on the canvas as one rectangle
  // that covers all that changed since, so the two redraws of a tick with two arrows held are
  // one copy.
  void Present(const Image& frame, std::span<const Rect> areas) override {
    const Rect client = Intersect(frame.Bounds(), {0, 0, Size_.Width, Size_.Height});
    for (const Rect& area : areas) {
      const Rect r = Layout_.Geometry.WholeBlocks(Intersect(area, client)).Frame;
      if (r.Empty()) continue;
      Pack(frame, r);
      Pending_ = Union(Pending_, r);
    }
    if (!areas.empty()) ++PendingPresents_;
  }

  TimePoint Now() override { return Clock::now(); }

  // The loop only asks for what has come, through EventLoop::Deliver (with the deadline now):
  // waiting would hold up the page.
  std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) override {
    if (!Queue_.empty()) {
      const Event event = Queue_.front();
      Queue_.pop_front();
      return event;
    }
    if (!deadline) throw std::logic_error("the page's event loop was asked to wait");
    return std::nullopt;
  }

  // The first pass runs now; a loop that ended in it ends the program's main as it would on a
  // desktop (`parts` keeps the loop until then).
  std::optional<int> RunLoop(EventLoop& loop, std::shared_ptr<void> parts) override {
    Loop_ = &loop;
    Parts_ = parts;
    RunDue();
    if (!loop.Running()) return loop.ExitStatus();
    return std::nullopt;
  }

  void ReportError(const std::string& message) override {
    PutPending();
    // The page shows the program's lines on stderr as its error line.
    std::fprintf(stderr, "masked-sprite: %s\n", message.c_str());
    std::fflush(stderr);
  }

  void FocusedDrawingMoved(const Rect& drawn) override { Post(Steering_.DrawingMoved(drawn)); }

  void FocusWrapped(bool /*backwards*/) override { TabWentRound_ = true; }

 private:
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(Pixels_.data()); }

  // Writes `area` of the frame, each pixel as a block of the layout's scale. (The toolkit's
  // PixelPacker can do this for any layout; this one loop for the one layout is several times
  // faster, and the present is what the page spends most on.)
  void Pack(const Image& frame, const Rect& area) {
    const int32_t scale = Layout_.Geometry.Scale();
    const size_t pitch = static_cast<size_t>(Layout_.Geometry.Device().Width);
    const size_t rowPixels = static_cast<size_t>(area.Width) * scale;
    for (int32_t y = area.Y; y < area.Bottom(); ++y) {
      const Color* from = frame.Row(y) + area.X;
      uint32_t* first = Pixels_.data() + static_cast<size_t>(y) * scale * pitch +
                        static_cast<size_t>(area.X) * scale;
      if (scale == 1) {
        for (int32_t x = 0; x < area.Width; ++x) first[x] = CanvasPixel(from[x]);
        continue;
      }
      for (int32_t x = 0; x < area.Width; ++x) {
        const uint32_t pixel = CanvasPixel(from[x]);
        for (int32_t k = 0; k < scale; ++k) first[x * scale + k] = pixel;
      }
      for (int32_t k = 1; k < scale; ++k) {
        std::memcpy(first + k * pitch, first, rowPixels * sizeof(uint32_t));
      }
    }
  }

  // The canvas's size and scale, when it is made and each time the page changes them; a change
  // clears the canvas, and the window is then drawn again, all of it.
  void TakeLayout() {
    Layout_ = CurrentLayout();
    const Size device = Layout_.Geometry.Device();
    Pixels_.assign(static_cast<size_t>(device.Width) * device.Height, Layout_.Background);
    Pending_ = {};
    PendingPresents_ = 0;
  }

  void PutPending() {
    if (Pending_.Empty()) return;
    // Whole blocks only were packed, so nothing of them is cut.
    ShowChanged(Bytes(), Layout_.Geometry.DeviceArea(Pending_), PendingPresents_);
    Pending_ = {};
    PendingPresents_ = 0;
  }

  // Delivers what has come and is due, hands what was drawn to the page, and sets the timeout
  // for the next due tick; none while no timer runs, so an idle page costs nothing. Events
  // posted by the loop's own handlers are taken by the pass that runs them.
  void RunDue() {
    if (Loop_ == nullptr || Delivering_) return;
    Delivering_ = true;
    std::optional<TimePoint> next;
    do {
      next = Loop_->Deliver(TimerSlack);
    } while (Loop_->Running() && !Queue_.empty());
    Delivering_ = false;
    PutPending();
    if (WakeTimer_ != 0) {
      emscripten_clear_timeout(WakeTimer_);
      WakeTimer_ = 0;
    }
    if (!Loop_->Running()) {
      const int status = *Loop_->ExitStatus();
      Loop_ = nullptr;
      Parts_.reset();
      StopListening();
      SetExitStatus(status);
      return;
    }
    if (next) {
      // Rounded up, so that the loop runs at or after the deadline, never just before it.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
      WakeTimer_ = emscripten_set_timeout(
          OnWakeTimer, static_cast<double>(std::max<int64_t>(left.count(), 0)), this);
    }
  }

  void StopListening() {
    emscripten_html5_remove_all_event_listeners();
    StopCanvasCallbacks();
  }

  static void OnWakeTimer(void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    backend.WakeTimer_ = 0;
    backend.RunDue();
  }

  // The canvas's size or scale changed, which cleared it: all of it is drawn again.
  static void OnLayoutChanged(void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    backend.TakeLayout();
    backend.Post(Event{.Kind = EventKind::Exposed});
    backend.RunDue();
  }

  void Post(const Event& event) { Queue_.push_back(event); }

  void Post(const std::vector<Event>& events) {
    for (const Event& event : events) Post(event);
  }

  // A place on the canvas in CSS pixels, as a pixel of the client area.
  Point ToClient(double cssX, double cssY) const {
    const double width = CanvasCssWidth(), height = CanvasCssHeight();
    if (width <= 0 || height <= 0) return {};
    const auto x = static_cast<int32_t>(cssX * Size_.Width / width);
    const auto y = static_cast<int32_t>(cssY * Size_.Height / height);
    return {std::clamp(x, 0, Size_.Width - 1), std::clamp(y, 0, Size_.Height - 1)};
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    const auto code = static_cast<int16_t>(e->keyCode);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
      if (!TakesKey(*e)) return false;
      backend.TabWentRound_ = false;
      backend.Post(Event{.Kind = EventKind::KeyDown, .KeyCode = code, .Shift = ShiftStateOf(*e)});
      backend.RunDue();
      // No scrolling, and Tab moves the focus between the panels; Tab from the last one (or
      // Shift+Tab from the first) goes on to the page's next (or previous) element, so that the
      // keyboard can leave the program. Its panels' focus has gone round meanwhile, ready for
      // the Tab that brings the keyboard back.
      return !backend.TabWentRound_;
    }
    // Every release of an arrow or Tab reaches the program, whatever was held with it, so that
    // nothing it started goes on; a release has nothing of the browser's to cancel.
    if (IsProgramKey(e->keyCode)) {
      backend.Post(Event{.Kind = EventKind::KeyUp, .KeyCode = code, .Shift = ShiftStateOf(*e)});
      backend.RunDue();
    }
    return false;
  }

  // The browser itself gives the canvas the focus on the press; the program is not to stop it.
  static EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    if (e->button != MainButton) return false;
    backend.Post(
        Event{.Kind = EventKind::MouseDown, .Position = backend.ToClient(e->targetX, e->targetY)});
    backend.RunDue();
    return false;
  }

  // A Tab of the page's that brings the focus gives it to the panel at the end it comes from.
  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    if (type != EMSCRIPTEN_EVENT_FOCUS) {
      backend.Post(Event{.Kind = EventKind::FocusLost});
    } else {
      const FocusEntry entry = HowFocusCame();
      backend.Post(Event{.Kind = EventKind::FocusGained,
                         .KeyCode = entry == FocusEntry::Other ? int16_t{0} : VkTab,
                         .Shift = entry == FocusEntry::ShiftTab ? ShiftMask : int16_t{0}});
    }
    backend.RunDue();
    return false;
  }

  // One finger steers: its press is a click on the panel under it (which takes the focus), and
  // while it is held it is arrow keys toward it. The touch is the program's: no scrolling, no
  // zoom and no mouse events made up from it.
  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& backend = *static_cast<BrowserBackend*>(self);
    const EmscriptenTouchPoint* finger = nullptr;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      const bool tracked = backend.Steering_.Pressed() && t.identifier == backend.Finger_;
      if (t.isChanged &&
          (tracked || (!backend.Steering_.Pressed() && type == EMSCRIPTEN_EVENT_TOUCHSTART))) {
        finger = &t;
        break;
      }
    }
    if (finger == nullptr) return true;
    const Point at = backend.ToClient(finger->targetX, finger->targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        backend.Finger_ = finger->identifier;
        FocusCanvas();
        backend.Post(Event{.Kind = EventKind::MouseDown, .Position = at});
        backend.Post(backend.Steering_.Press(at));
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        backend.Post(backend.Steering_.Move(at));
        break;
      default:  // lifted, or taken over by the browser
        backend.Post(backend.Steering_.Release());
        break;
    }
    backend.RunDue();
    return true;
  }

  Size Size_;
  CanvasLayout Layout_;
  // The canvas's pixels as the page takes them, kept in the heap for the page to copy from.
  std::vector<uint32_t> Pixels_;
  Rect Pending_;  // packed, not yet handed to the page
  int32_t PendingPresents_ = 0;
  std::deque<Event> Queue_;
  TouchSteering Steering_;
  long Finger_ = 0;
  EventLoop* Loop_ = nullptr;    // the loop the page runs, once it runs it and until it ends
  std::shared_ptr<void> Parts_;  // what the loop runs, kept for as long
  bool Delivering_ = false;
  bool TabWentRound_ = false;  // the key being delivered took the focus round the panels
  long WakeTimer_ = 0;         // the timeout for the next due tick; 0 when none is set
};

}  // namespace

std::unique_ptr<Backend> MakeBrowserBackend() {
  return std::make_unique<BrowserBackend>();
}

}  // namespace platform
