// How a web page's canvas shows the window: the scale and the canvas's box, from the viewport.
#include "platform/core/CanvasFit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// How many device pixels a box may take beyond what it needs to be exact: the canvas has the
// page's background there.
constexpr int32_t MostExtraPixels = 64;
// How near a whole number of CSS pixels (or of their parts) a length must be to be laid out
// exactly.
constexpr double Exact = 1e-6;
// The parts of a CSS pixel tried after whole ones.
constexpr int32_t QuarterParts = 4;
// How far, in device pixels, the browser's count of the box may be from its layout and still
// be taken.
constexpr double AgreesWithin = 1.0;
// Pixel ratios beyond this are taken for malformed reports: no browser zooms so far.
constexpr double MostRatio = 64.0;

// A ratio rounded as the page rounds it, halves up.
int32_t Rounded(double value) {
  return static_cast<int32_t>(std::round(value));
}

// `n` device pixels in CSS pixels if that is a whole number of `parts` of them, which every
// browser lays out exactly.
std::optional<double> Exactly(double ratio, int32_t n, int32_t parts = 1) {
  const double q = n / ratio * parts;
  if (std::abs(q - std::round(q)) < Exact) return std::round(q) / parts;
  return std::nullopt;
}

// The fewest device pixels from `least` up that are whole CSS pixels, or else whole quarter
// ones, in CSS pixels; `least` itself where neither is near.
double Box(double ratio, int32_t least) {
  for (const int32_t parts : {1, QuarterParts}) {
    for (int32_t n = least; n < least + MostExtraPixels; ++n) {
      if (const auto css = Exactly(ratio, n, parts)) return *css;
    }
  }
  return least / ratio;
}

// The largest scale up to the ratio rounded whose blocks fit in `room` CSS pixels; 0 where none
// does.
int32_t Fits(double ratio, double room, int32_t size) {
  for (int32_t k = std::max(1, Rounded(ratio)); k >= 1; --k) {
    if (Box(ratio, size * k) <= room) return k;
  }
  return 0;
}

// The margins give way to the blocks: the most exact room up to the margin wanted that leaves
// the box whole in view with as much after it, or else before it only (all of it where even the
// box alone does not fit).
double Margin(double ratio, int32_t marginCss, double room, double size) {
  for (int32_t sides = 2; sides >= 1; --sides) {
    for (int32_t n = Rounded(marginCss * ratio); n > 0; --n) {
      const auto m = Exactly(ratio, n);
      if (m && (size + sides * *m <= room || size > room)) return *m;
    }
  }
  return 0.0;
}

}  // namespace

CanvasFit FitCanvas(Size window, double ratio, double viewWidth, double viewHeight,
                    int32_t marginCss) {
  // NaN fails the comparison.
  if (!(ratio > 0.0 && ratio <= MostRatio)) ratio = 1.0;
  CanvasFit fit;
  fit.Scale = std::max(1, Fits(ratio, viewWidth, window.Width));
  if (const int32_t tall = Fits(ratio, viewHeight, window.Height); tall >= 1) {
    fit.Scale = std::min(fit.Scale, tall);
  }
  fit.CssWidth = Box(ratio, window.Width * fit.Scale);
  fit.CssHeight = Box(ratio, window.Height * fit.Scale);
  fit.MarginX = Margin(ratio, marginCss, viewWidth, fit.CssWidth);
  fit.MarginY = Margin(ratio, marginCss, viewHeight, fit.CssHeight);
  fit.Box = {Rounded(fit.CssWidth * ratio), Rounded(fit.CssHeight * ratio)};
  return fit;
}

Size CanvasPixels(const CanvasFit& fit, Size window, const std::optional<Size>& deviceBox,
                  double cssWidth, double cssHeight, double ratio) {
  if (deviceBox && std::abs(deviceBox->Width - cssWidth * ratio) < AgreesWithin &&
      std::abs(deviceBox->Height - cssHeight * ratio) < AgreesWithin) {
    return {std::max(deviceBox->Width, window.Width * fit.Scale),
            std::max(deviceBox->Height, window.Height * fit.Scale)};
  }
  return fit.Box;
}

}  // namespace platform
