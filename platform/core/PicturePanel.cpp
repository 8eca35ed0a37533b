// A picture panel: a bordered child area that shows a picture and a persistent image.
#include "platform/core/PicturePanel.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

void PicturePanel::Move(int32_t leftTwips, int32_t topTwips, int32_t widthTwips,
                        int32_t heightTwips) {
  const int32_t width = TwipsToPixels(widthTwips, "a width");
  const int32_t height = TwipsToPixels(heightTwips, "a height");
  // Both sizes are checked before Outer_ changes, so a rejected move keeps the old rectangle.
  // Exactly 4 x 4 pixels passes and leaves an empty client area.
  if (width < 2 * BorderPixels || height < 2 * BorderPixels) {
    throw std::invalid_argument("panel " + Name_ + " is smaller than its border");
  }
  Outer_ = {TwipsToPixels(leftTwips, "a left"), TwipsToPixels(topTwips, "a top"), width, height};
  Rebuild();
}

void PicturePanel::SetPicture(Image picture) {
  Picture_ = std::make_shared<const Image>(std::move(picture));
  Rebuild();
}

void PicturePanel::SetBackColor(Color color) {
  BackColor_ = color;
  Rebuild();
}

void PicturePanel::SetAutoSize(bool on) {
  AutoSize_ = on;
  Rebuild();
}

// The clamp matters before the first Move: an outer width of 0 would give -4, which the Image
// constructor in Rebuild rejects by throwing.
Rect PicturePanel::ClientRect() const {
  return {Outer_.X + BorderPixels, Outer_.Y + BorderPixels,
          std::max(0, Outer_.Width - 2 * BorderPixels),
          std::max(0, Outer_.Height - 2 * BorderPixels)};
}

void PicturePanel::Refresh() {
  if (Host_ != nullptr) Host_->RefreshPanel(*this);
}

void PicturePanel::Rebuild() {
  if (AutoSize_ && !Picture_->Empty()) {
    Outer_.Width = Picture_->Width() + 2 * BorderPixels;
    Outer_.Height = Picture_->Height() + 2 * BorderPixels;
  }
  const Rect client = ClientRect();
  Surface_.Reset(Picture_, BackColor_, {client.Width, client.Height});
}

}  // namespace platform
