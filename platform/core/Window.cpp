// The top-level window: its panels in stacking order, its timers, the keyboard focus, and the
// composed picture of its client area.
#include "platform/core/Window.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Keys.h"
#include "platform/core/SystemColors.h"

namespace platform {

namespace {

// A sunken two-pixel border: darker above and to the left, lighter below and to the right.
constexpr Color OuterShadow = Rgb(160, 160, 160);
constexpr Color OuterLight = Rgb(255, 255, 255);
constexpr Color InnerShadow = Rgb(105, 105, 105);
constexpr Color InnerLight = Rgb(227, 227, 227);

void PaintFrameRing(Image& frame, const Rect& r, Color topLeft, Color bottomRight,
                    const Rect& clip) {
  auto fill = [&](Rect line, Color c) { frame.Fill(Intersect(line, clip), c); };
  fill({r.X, r.Y, r.Width, 1}, topLeft);
  fill({r.X, r.Y, 1, r.Height}, topLeft);
  fill({r.X, r.Bottom() - 1, r.Width, 1}, bottomRight);
  fill({r.Right() - 1, r.Y, 1, r.Height}, bottomRight);
}

}  // namespace

Window::Window(std::string caption, int32_t clientWidthTwips, int32_t clientHeightTwips)
    : Caption_(std::move(caption)),
      ClientSize_{TwipsToPixels(clientWidthTwips, "a client width"),
                  TwipsToPixels(clientHeightTwips, "a client height")},
      Frame_(ClientSize_.Width, ClientSize_.Height, ButtonFaceColor) {}

void Window::AddPanel(PicturePanel& panel) {
  Panels_.push_back(&panel);
  panel.AttachHost(*this);
}

void Window::AddTimer(Timer& timer) {
  Timers_.push_back(&timer);
}

void Window::Open(EventLoopKey, Backend& backend) {
  Backend_ = &backend;
  backend.CreateWindow(Caption_, ClientSize_, Icon_);
  // The panel first in the tab order starts with the focus.
  const std::vector<PicturePanel*> order = TabOrder();
  Focus_ = order.empty() ? nullptr : order.front();
  if (Load) Load();
}

void Window::Show(EventLoopKey) {
  Backend_->ShowWindow();
  Shown_ = true;
  // Nothing was composed while the window was hidden: the first frame is composed here, once,
  // with whatever Load drew.
  RepaintAll();
}

void Window::SetFocus(PicturePanel& panel) {
  ChangeFocus(&panel, Active_);
}

void Window::ChangeFocus(PicturePanel* next, bool windowActive) {
  PicturePanel* before = FocusedPanel();
  Focus_ = next;
  Active_ = windowActive;
  PicturePanel* after = FocusedPanel();
  if (before == after) return;
  std::vector<Rect> areas;
  if (before != nullptr) areas.push_back(before->OuterRect());
  if (after != nullptr) areas.push_back(after->OuterRect());
  Repaint(std::move(areas));
  if (before != nullptr && before->LostFocus) before->LostFocus();
}

void Window::HandleEvent(EventLoopKey, const Event& event) {
  switch (event.Kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
      HandleKey(event);
      break;
    case EventKind::MouseDown:
      for (PicturePanel* panel : Panels_) {
        if (panel->OuterRect().Contains(event.Position)) {
          ChangeFocus(panel, true);
          break;
        }
      }
      break;
    case EventKind::FocusLost:
      ChangeFocus(Focus_, false);
      break;
    case EventKind::FocusGained:
      // The keyboard comes back to the panel it left from, or by Tab to the first panel in the
      // tab order (by Shift+Tab to the last), as it goes on from the controls it came from.
      if (event.KeyCode == VkTab && !Panels_.empty()) {
        const std::vector<PicturePanel*> order = TabOrder();
        ChangeFocus((event.Shift & ShiftMask) != 0 ? order.back() : order.front(), true);
      } else {
        ChangeFocus(Focus_, true);
      }
      break;
    case EventKind::Resized:
      // Nothing moves with the window's size; only the area that is shown changes.
      Frame_ = Image(std::max(0, event.NewSize.Width), std::max(0, event.NewSize.Height));
      RepaintAll();
      break;
    case EventKind::Exposed:
      RepaintAll();
      break;
    case EventKind::Quit:
      break;
  }
}

void Window::HandleKey(const Event& event) {
  // The panel with the focus sees every key first. Its key-down handler swallows a key by
  // setting the code to 0, as on the classic toolkits; otherwise the toolkit's own handling of
  // the code it leaves follows: Tab and Shift+Tab move the focus.
  int16_t keyCode = event.KeyCode;
  if (PicturePanel* panel = FocusedPanel()) {
    const auto& handler = event.Kind == EventKind::KeyDown ? panel->KeyDown : panel->KeyUp;
    if (handler) handler(keyCode, event.Shift);
  }
  if (event.Kind != EventKind::KeyDown || keyCode == 0) return;
  if (keyCode == VkTab && (event.Shift & (CtrlMask | AltMask)) == 0) {
    MoveFocus((event.Shift & ShiftMask) != 0);
  }
}

void Window::MoveFocus(bool backwards) {
  if (Panels_.empty() || Focus_ == nullptr) return;
  const std::vector<PicturePanel*> order = TabOrder();
  const auto at = std::find(order.begin(), order.end(), Focus_) - order.begin();
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  const auto next = (at + (backwards ? count - 1 : 1)) % count;
  ChangeFocus(order[static_cast<size_t>(next)], Active_);
  // With one panel every Tab goes round.
  if ((backwards ? next >= at : next <= at) && Backend_ != nullptr) {
    Backend_->FocusWrapped(backwards);
  }
}

std::vector<PicturePanel*> Window::TabOrder() const {
  // Panels with the same tab index keep the order they were added in.
  std::vector<PicturePanel*> order = Panels_;
  std::stable_sort(order.begin(), order.end(),
                   [](auto* a, auto* b) { return a->TabIndex() < b->TabIndex(); });
  return order;
}

void Window::RefreshPanel(PicturePanel& panel) {
  const Rect client = panel.ClientRect();
  std::vector<Rect> areas;
  for (const Rect& r : panel.Hdc().TakeChanges()) {
    areas.push_back(Intersect({client.X + r.X, client.Y + r.Y, r.Width, r.Height}, client));
  }
  if (HasFocus(panel) && Backend_ != nullptr) {
    const Rect drawn = panel.Hdc().DrawnBounds();
    Backend_->FocusedDrawingMoved(
        drawn.Empty() ? Rect{}
                      : Rect{client.X + drawn.X, client.Y + drawn.Y, drawn.Width, drawn.Height});
  }
  Repaint(std::move(areas));
}

void Window::Compose(const Rect& area) {
  const Rect clip = Intersect(area, Frame_.Bounds());
  if (clip.Empty()) return;
  // The usual case, a change inside one panel's picture that nothing covers, needs only that
  // panel's pixels.
  for (const PicturePanel* panel : Panels_) {
    if (Intersect(panel->OuterRect(), clip).Empty()) continue;
    const Rect client = panel->ClientRect();
    if (Intersect(client, clip) == clip) {
      Frame_.Draw(panel->Shown(), {client.X, client.Y}, clip);
      return;
    }
    break;
  }
  Frame_.Fill(clip, ButtonFaceColor);
  for (auto it = Panels_.rbegin(); it != Panels_.rend(); ++it) PaintPanel(**it, clip);
}

void Window::PaintPanel(const PicturePanel& panel, const Rect& clip) {
  const Rect outer = panel.OuterRect();
  if (Intersect(outer, clip).Empty()) return;
  // The panel with the keyboard focus shows it on its border only, never on its picture.
  const bool focused = FocusedPanel() == &panel;
  const Rect inner{outer.X + 1, outer.Y + 1, outer.Width - 2, outer.Height - 2};
  PaintFrameRing(Frame_, outer, focused ? FocusColor : OuterShadow,
                 focused ? FocusColor : OuterLight, clip);
  PaintFrameRing(Frame_, inner, focused ? FocusColor : InnerShadow,
                 focused ? FocusColor : InnerLight, clip);
  const Rect client = panel.ClientRect();
  Frame_.Draw(panel.Shown(), {client.X, client.Y}, Intersect(client, clip));
}

void Window::Repaint(std::vector<Rect> areas) {
  // Until the window is shown nothing of the frame is on screen, and the first frame is
  // composed whole as it is shown.
  if (!Shown_) return;
  std::erase_if(areas, [](const Rect& r) { return r.Empty(); });
  for (const Rect& r : areas) Compose(r);
  // Every repaint reaches the backend, even a panel's refresh with nothing new to show.
  if (Shown_) Backend_->Present(Frame_, areas);
}

void Window::RepaintAll() {
  Repaint({Frame_.Bounds()});
}

}  // namespace platform
