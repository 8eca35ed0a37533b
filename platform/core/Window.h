// The top-level window: its panels in stacking order, its timers, the keyboard focus, and the
// composed picture of its client area.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Event.h"
#include "platform/core/EventLoopKey.h"
#include "platform/core/IconSet.h"
#include "platform/core/Image.h"
#include "platform/core/PicturePanel.h"
#include "platform/core/Timer.h"

namespace platform {

class Window : public PanelHost {
 public:
  // Throws std::invalid_argument for a client size that is not a whole number of pixels.
  Window(std::string caption, int32_t clientWidthTwips, int32_t clientHeightTwips);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window() = default;

  const std::string& Caption() const { return Caption_; }
  Size ClientSize() const { return ClientSize_; }
  // The square icons the window system shows for the window; may stay empty.
  void SetIcon(IconSet icons) { Icon_ = std::move(icons); }
  const IconSet& Icon() const { return Icon_; }

  // Raised once, after the controls exist and before the window is first shown.
  std::function<void()> Load;

  // Adds a panel behind those added before it; the panel must outlive the window's use of it.
  void AddPanel(PicturePanel& panel);
  void AddTimer(Timer& timer);
  const std::vector<Timer*>& Timers() const { return Timers_; }

  PicturePanel* FocusedPanel() const { return Active_ ? Focus_ : nullptr; }
  void SetFocus(PicturePanel& panel);

  // The composed client area, as last put on screen.
  const Image& Frame() const { return Frame_; }

  // The event loop's side.
  //
  // Gives the first focus and raises Load; Show then composes the first frame and puts it on
  // screen.
  void Open(EventLoopKey, Backend& backend);
  void Show(EventLoopKey);
  void HandleEvent(EventLoopKey, const Event& event);

 private:
  // PanelHost: what the panels ask of their window.
  void RefreshPanel(PicturePanel& panel) override;
  bool HasFocus(const PicturePanel& panel) const override { return FocusedPanel() == &panel; }

  void HandleKey(const Event& event);
  // The panels by tab index, the order in which Tab moves the focus.
  std::vector<PicturePanel*> TabOrder() const;
  void MoveFocus(bool backwards);
  void ChangeFocus(PicturePanel* next, bool windowActive);
  void Compose(const Rect& area);
  void PaintPanel(const PicturePanel& panel, const Rect& area);
  void Repaint(std::vector<Rect> areas);
  void RepaintAll();

  std::string Caption_;
  Size ClientSize_;
  IconSet Icon_;
  std::vector<PicturePanel*> Panels_;  // front to back
  std::vector<Timer*> Timers_;
  PicturePanel* Focus_ = nullptr;
  bool Active_ = true;  // whether the window itself has the keyboard focus
  Backend* Backend_ = nullptr;
  bool Shown_ = false;
  Image Frame_;
};

}  // namespace platform
