// Turns an X window's pixel values into colours, from its visual and its colormap's cells.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Image.h"

namespace harness {

// The visual classes of the X protocol, with its numbering.
enum class VisualClass {
  StaticGray = 0,
  GrayScale,
  StaticColor,
  PseudoColor,
  TrueColor,
  DirectColor
};

struct VisualDescription {
  VisualClass Class = VisualClass::TrueColor;
  int Depth = 24;
  // The channel masks of TrueColor and DirectColor; the other classes index their colormap.
  unsigned long RedMask = 0;
  unsigned long GreenMask = 0;
  unsigned long BlueMask = 0;
};

// A colormap cell as XQueryColors answers it: 16 bits per channel.
struct ColorCell {
  unsigned long Pixel = 0;
  uint16_t Red = 0;
  uint16_t Green = 0;
  uint16_t Blue = 0;
};

// What the server shows for each pixel value comes from the colormap on every class: the masks
// of a decomposed visual only say which cell each channel's value picks. Its answers keep
// their top 8 bits, so that 10-bit channels read as the 8-bit colours they were drawn with.
class PixelFormat {
 public:
  // The cells to ask the colormap for; throws std::invalid_argument for a visual it cannot
  // read (no masks on a decomposed class, a depth beyond 32 bits).
  static std::vector<ColorCell> CellsToQuery(const VisualDescription& visual);
  // `answered` is CellsToQuery's list with the colormap's answers filled in.
  PixelFormat(const VisualDescription& visual, const std::vector<ColorCell>& answered);

  platform::Color Of(unsigned long pixel) const;

 private:
  struct Channel {
    unsigned long Mask = 0;
    int Shift = 0;
    unsigned long Max = 0;
    std::vector<uint8_t> Ramp;  // channel value -> 8-bit intensity
  };
  static Channel MakeChannel(unsigned long mask);
  static uint8_t Read(const Channel& channel, unsigned long pixel);

  bool Decomposed_ = true;
  Channel Red_;
  Channel Green_;
  Channel Blue_;
  std::vector<platform::Color> Table_;  // pixel value -> colour, for the indexed classes
};

}  // namespace harness
