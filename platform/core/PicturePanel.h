// A picture panel: a bordered child area that shows a picture and a persistent image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/DrawingSurface.h"
#include "platform/core/Image.h"
#include "platform/core/SystemColors.h"
#include "platform/core/Twips.h"

namespace platform {

constexpr int32_t BorderPixels = 2;

class PicturePanel;

// What a panel needs from the window that holds it.
class PanelHost {
 public:
  virtual void RefreshPanel(PicturePanel& panel) = 0;
  virtual bool HasFocus(const PicturePanel& panel) const = 0;

 protected:
  ~PanelHost() = default;
};

class PicturePanel {
 public:
  using KeyHandler = std::function<void(int16_t& KeyCode, int16_t Shift)>;

  explicit PicturePanel(std::string name) : Name_(std::move(name)) {}
  PicturePanel(const PicturePanel&) = delete;
  PicturePanel& operator=(const PicturePanel&) = delete;

  const std::string& Name() const { return Name_; }

  // Position and outer size (border included) in twips, relative to the window's client area.
  void Move(int32_t leftTwips, int32_t topTwips, int32_t widthTwips, int32_t heightTwips);
  int32_t Left() const { return Outer_.X * TwipsPerPixel; }
  int32_t Top() const { return Outer_.Y * TwipsPerPixel; }
  int32_t Width() const { return Outer_.Width * TwipsPerPixel; }
  int32_t Height() const { return Outer_.Height * TwipsPerPixel; }

  // The picture is drawn unscaled at the top-left of the client area over the background.
  void SetPicture(Image picture);
  const Image& Picture() const { return *Picture_; }
  void SetBackColor(Color color);
  // Sizing to the picture: the outer size becomes the picture's size plus the border.
  void SetAutoSize(bool on);
  // With the persistent image on, the panel repaints from it; with it off, from its picture.
  void SetAutoRedraw(bool on) { AutoRedraw_ = on; }
  bool AutoRedraw() const { return AutoRedraw_; }

  void SetTabIndex(int index) { TabIndex_ = index; }
  int TabIndex() const { return TabIndex_; }
  bool HasFocus() const { return Host_ != nullptr && Host_->HasFocus(*this); }

  // The drawing surface: a handle on the persistent image.
  DrawingSurface& Hdc() { return Surface_; }
  const DrawingSurface& Hdc() const { return Surface_; }
  // Resets the persistent image to background and picture.
  void Cls() { Surface_.Clear(); }
  // Repaints the panel on screen from its persistent image at once.
  void Refresh();

  // Raised on the panel that has the focus, with the virtual-key code and shift state, before
  // the toolkit handles the key (Tab and Shift+Tab move the focus). A key-down handler that
  // sets the code to 0 keeps the toolkit from handling the key.
  KeyHandler KeyDown;
  KeyHandler KeyUp;
  // Raised when the keyboard focus leaves the panel (to another panel or another window).
  std::function<void()> LostFocus;

  // Where the window shows the panel.
  Rect OuterRect() const { return Outer_; }  // pixels, window client coordinates
  Rect ClientRect() const;                   // pixels, window client coordinates
  // What the client area shows now.
  const Image& Shown() const { return AutoRedraw_ ? Surface_.Pixels() : Surface_.Base(); }

 private:
  // Only the window that holds the panel attaches itself as its host.
  friend class Window;
  void AttachHost(PanelHost& host) { Host_ = &host; }
  void Rebuild();

  std::string Name_;
  PanelHost* Host_ = nullptr;
  Rect Outer_;
  // Shared with the drawing surface, which restores its base from it.
  std::shared_ptr<const Image> Picture_ = std::make_shared<const Image>();
  Color BackColor_ = ButtonFaceColor;
  bool AutoSize_ = false;
  bool AutoRedraw_ = false;
  int TabIndex_ = 0;
  DrawingSurface Surface_;
};

}  // namespace platform
