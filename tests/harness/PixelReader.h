// Reads one area of a window again and again, decoding it into the same image each time.
#pragma once

#include <memory>

#include "harness/XConnection.h"
#include "platform/core/Geometry.h"
#include "platform/core/Image.h"

// Xlib's image; its header stays out of the tests.
struct _XImage;

namespace harness {

class PixelFormat;

// The window's visual and colormap are read at the first Read and kept, so that a reader
// sampling many times a second makes one round trip per sample and allocates nothing.
class PixelReader {
 public:
  PixelReader(XConnection& x, WindowId window, const platform::Rect& area);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // Reads the area again; false when the window cannot be read (not mapped, gone, a visual
  // the harness cannot decode).
  bool Read();
  // The pixels of the last successful Read.
  const platform::Image& Pixels() const { return Pixels_; }

 private:
  bool LoadFormat();

  XConnection& X_;
  WindowId Window_;
  platform::Rect Area_;
  std::unique_ptr<PixelFormat> Format_;
  _XImage* Image_ = nullptr;
  platform::Image Pixels_;
};

}  // namespace harness
