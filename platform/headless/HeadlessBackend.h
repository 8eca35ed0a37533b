// A backend without a display and with a virtual clock, so that a window runs unchanged in tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/core/Backend.h"

namespace platform {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();

  void CreateWindow(const std::string& caption, Size clientSize, const IconSet& icons) override;
  void ShowWindow() override { Shown_ = true; }
  void Present(const Image& frame, std::span<const Rect> areas) override;
  TimePoint Now() override { return Now_; }
  // Hands out posted events first; otherwise moves the clock to the deadline. Throws
  // std::logic_error when there is no deadline, since nothing could ever end the wait.
  std::optional<Event> WaitEvent(std::optional<TimePoint> deadline) override;
  void ReportError(const std::string& message) override { Errors_.push_back(message); }
  void FocusedDrawingMoved(const Rect& drawn) override { FocusedDrawing_ = drawn; }
  void FocusWrapped(bool backwards) override { Wraps_.push_back(backwards); }

  // The test's side.
  void Post(const Event& event) { Queue_.push_back(event); }
  void PostKeyDown(int16_t keyCode, int16_t shift = 0);
  void PostKeyUp(int16_t keyCode, int16_t shift = 0);
  // Moves the clock on without delivering anything, as when the loop is held up.
  void Stall(Clock::duration by) { Now_ += by; }

  const std::string& Caption() const { return Caption_; }
  Size ClientSize() const { return ClientSize_; }
  const IconSet& Icon() const { return Icon_; }
  bool Shown() const { return Shown_; }
  // What is on the virtual screen: the frame's pixels as they were presented.
  const Image& Screen() const { return Screen_; }
  int PresentCount() const { return PresentCount_; }
  const std::vector<Rect>& LastAreas() const { return LastAreas_; }
  const std::vector<std::string>& Errors() const { return Errors_; }
  // Where the focused panel was drawn on, as last told.
  const Rect& FocusedDrawing() const { return FocusedDrawing_; }
  // Each time Tab took the focus round the tab order: whether it went backwards.
  const std::vector<bool>& Wraps() const { return Wraps_; }

 private:
  TimePoint Now_;
  std::deque<Event> Queue_;
  std::string Caption_;
  Size ClientSize_;
  IconSet Icon_;
  bool Shown_ = false;
  Image Screen_;
  int PresentCount_ = 0;
  std::vector<Rect> LastAreas_;
  std::vector<std::string> Errors_;
  Rect FocusedDrawing_;
  std::vector<bool> Wraps_;
};

}  // namespace platform
