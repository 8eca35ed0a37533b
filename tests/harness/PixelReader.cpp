// Reads one area of a window again and again, decoding it into the same image each time.
#include "harness/PixelReader.h"

#include <stdexcept>
#include <vector>

#include "harness/PixelFormat.h"

// Xlib comes last: its macros (None, Status, Bool) would rename things in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace harness {

// The first Read works out the pixel format through LoadFormat, then fetches the area into an
// XImage and decodes it pixel by pixel into the picture that Pixels returns. Format, XImage and
// picture are kept, so a later Read repeats only the fetch and the decoding. When LoadFormat fails
// it stores no format, so the next Read tries again. The connection is held by reference and must
// outlive the reader.
PixelReader::PixelReader(XConnection& x, WindowId window, const platform::Rect& area)
    : X_(x), Window_(window), Area_(area) {}

PixelReader::~PixelReader() {
  if (Image_ != nullptr) XDestroyImage(Image_);
}

bool PixelReader::LoadFormat() {
  Display* display = X_.Native();
  XWindowAttributes attributes;
  // IsViewable also demands that the window's ancestors are mapped, which XGetImage needs.
  if (XGetWindowAttributes(display, Window_, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  const Visual& visual = *attributes.visual;
  const VisualDescription description{.Class = static_cast<VisualClass>(visual.c_class),
                                      .Depth = attributes.depth,
                                      .RedMask = visual.red_mask,
                                      .GreenMask = visual.green_mask,
                                      .BlueMask = visual.blue_mask};
  std::vector<ColorCell> cells;
  try {
    cells = PixelFormat::CellsToQuery(description);
  } catch (const std::invalid_argument&) {
    return false;
  }
  // XQueryColors looks up each entry's pixel and fills in its colours in place, so colors[i] still
  // belongs to cells[i] afterwards.
  std::vector<XColor> colors(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) colors[i].pixel = cells[i].Pixel;
  XQueryColors(display, attributes.colormap, colors.data(), static_cast<int>(colors.size()));
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i].Red = colors[i].red;
    cells[i].Green = colors[i].green;
    cells[i].Blue = colors[i].blue;
  }
  Format_ = std::make_unique<PixelFormat>(description, cells);
  return true;
}

bool PixelReader::Read() {
  if (!Format_ && !LoadFormat()) return false;
  Display* display = X_.Native();
  const auto width = static_cast<unsigned>(Area_.Width);
  const auto height = static_cast<unsigned>(Area_.Height);
  // The first fetch allocates the XImage at the area's size; later ones overwrite it from its
  // corner, which fits because Area_ stays the same.
  if (Image_ == nullptr) {
    Image_ = XGetImage(display, Window_, Area_.X, Area_.Y, width, height, AllPlanes, ZPixmap);
    if (Image_ == nullptr) return false;
  } else if (XGetSubImage(display, Window_, Area_.X, Area_.Y, width, height, AllPlanes, ZPixmap,
                          Image_, 0, 0) == nullptr) {
    return false;
  }
  if (Pixels_.Size() != platform::Size{Area_.Width, Area_.Height}) {
    Pixels_ = platform::Image(Area_.Width, Area_.Height);
  }
  // XGetPixel counts from the image's corner, not the window's: for an area at (30, 40), x = 0 and
  // y = 0 give window pixel (30, 40).
  for (int32_t y = 0; y < Area_.Height; ++y) {
    platform::Color* row = Pixels_.Row(y);
    for (int32_t x = 0; x < Area_.Width; ++x) row[x] = Format_->Of(XGetPixel(Image_, x, y));
  }
  return true;
}

}  // namespace harness
