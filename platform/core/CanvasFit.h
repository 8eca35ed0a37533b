// How a web page's canvas shows the window: the scale and the canvas's box, from the viewport.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Geometry.h"

namespace platform {

// The canvas's scale, the device pixels of its box (of which the blocks take the top-left
// `Scale` times the window), and the box and its margins in CSS pixels, as the page's style
// takes them.
struct CanvasFit {
  int32_t Scale = 1;
  Size Box;
  double CssWidth = 0.0;
  double CssHeight = 0.0;
  // Before and after the box, left and right, top and bottom.
  double MarginX = 0.0;
  double MarginY = 0.0;
  friend bool operator==(const CanvasFit&, const CanvasFit&) = default;
};

// The fit of a window of `window` pixels in a visual viewport of `viewWidth` x `viewHeight` CSS
// pixels (at the page's own scale) at `ratio` device pixels per CSS pixel, with up to
// `marginCss` CSS pixels of room around the box.
//
// The window keeps its size whatever the page does. The scale is the largest whole number of
// device pixels per pixel, up to the ratio rounded (1.5 up to 2, as on the desktop), whose box
// fits the viewport's width, and its height where any fits there; the margins give way to the
// blocks (a phone 393 CSS pixels wide at a ratio of 2.75 has 1080 device pixels, room for blocks
// of 2 but not for them and the margins too). With the viewport at the page's own scale, a pinch
// zoom enlarges the blocks rather than making them smaller.
//
// The browser is not asked to enlarge the picture: the canvas has a pixel for each device pixel
// of its box and the program draws the blocks itself, so that the browser only has to show it
// one to one. For that the box must be a whole number of device pixels in the browser's own
// layout, which counts in fractions of a CSS pixel (Chromium's 64ths, Firefox's 60ths): at a
// ratio of 3, 1064 device pixels are 354.67 CSS pixels, which Chromium lays out as 354.66, and
// then shows the canvas a little shrunk, a device pixel off in every other tile; and Chromium's
// emulation of a pixel ratio shows a box of 255.5 CSS pixels (511 device pixels at 2) as 256 CSS
// pixels scaled. So the box, and the margins before it, are the fewest device pixels from what
// they need up that are a whole number of CSS pixels (or, where none is near, of quarter CSS
// pixels): at a ratio of 3 the canvas is 1065 device pixels wide, at 2 with blocks of 1 it is
// 512 tall, and the column or row after the blocks has the page's background.
CanvasFit FitCanvas(Size window, double ratio, double viewWidth, double viewHeight,
                    int32_t marginCss);

// The canvas's pixels for a box fitted as `fit` says and laid out by the browser `cssWidth` x
// `cssHeight` CSS pixels at `ratio`: where the browser reports the box's size in device pixels
// (`deviceBox`, from device-pixel-content-box) and it agrees with that layout (an emulated pixel
// ratio is not in it), the canvas has that size, yet never less than the blocks; else the
// fitted box.
Size CanvasPixels(const CanvasFit& fit, Size window, const std::optional<Size>& deviceBox,
                  double cssWidth, double cssHeight, double ratio);

}  // namespace platform
