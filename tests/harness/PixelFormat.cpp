// Turns an X window's pixel values into colours, from its visual and its colormap's cells.
#include "harness/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace harness {

namespace {

// Beyond this an indexed colormap would be too large to read whole, and X has no such visual.
constexpr int MaxIndexedDepth = 16;
// X pixel values are 32 bits wide at most.
constexpr int MaxDepth = 32;

// These two classes hold a separate field for each channel in the pixel value; the other four use
// the whole value as one index.
bool IsDecomposed(VisualClass c) {
  return c == VisualClass::TrueColor || c == VisualClass::DirectColor;
}

// Truncates rather than rounds: 0x80FF gives 0x80, just as 0x8000 does.
uint8_t TopByte(uint16_t intensity) {
  return static_cast<uint8_t>(intensity >> 8);
}

}  // namespace

// For the mask 0x07E0 the shift is 5, Max is 63 and the ramp has 64 entries, zero until the
// constructor fills them. A zero mask has to be refused first: its shift would be the full width
// of the type, which is undefined.
PixelFormat::Channel PixelFormat::MakeChannel(unsigned long mask) {
  if (mask == 0) throw std::invalid_argument("a decomposed visual without a channel mask");
  Channel channel;
  channel.Mask = mask;
  channel.Shift = std::countr_zero(mask);
  channel.Max = mask >> channel.Shift;
  channel.Ramp.resize(channel.Max + 1);
  return channel;
}

// The mask keeps the index within Max, so the ramp is never overrun, and bits that belong to no
// channel are ignored.
uint8_t PixelFormat::Read(const Channel& channel, unsigned long pixel) {
  return channel.Ramp[(pixel & channel.Mask) >> channel.Shift];
}

std::vector<ColorCell> PixelFormat::CellsToQuery(const VisualDescription& visual) {
  if (visual.Depth <= 0 || visual.Depth > MaxDepth) {
    throw std::invalid_argument("a visual of depth " + std::to_string(visual.Depth));
  }
  std::vector<ColorCell> cells;
  if (IsDecomposed(visual.Class)) {
    // Value i of every channel in one cell: the colormap answers each channel from its own
    // field, so one query covers all three ramps.
    const Channel channels[] = {MakeChannel(visual.RedMask), MakeChannel(visual.GreenMask),
                                MakeChannel(visual.BlueMask)};
    // The widest channel sets the number of cells: 64 for a 5-6-5 visual, because of its green.
    unsigned long values = 0;
    for (const Channel& c : channels) values = std::max(values, c.Max + 1);
    for (unsigned long i = 0; i < values; ++i) {
      unsigned long pixel = 0;
      // A narrower channel stays at its largest value once i has passed it. With 5-6-5 masks, i =
      // 40 gives red 31, green 40 and blue 31, which is pixel 0xFD1F.
      for (const Channel& c : channels) pixel |= std::min(i, c.Max) << c.Shift;
      cells.push_back({.Pixel = pixel});
    }
    return cells;
  }
  if (visual.Depth > MaxIndexedDepth) {
    throw std::invalid_argument("an indexed visual of depth " + std::to_string(visual.Depth));
  }
  const unsigned long entries = 1ul << visual.Depth;
  // Cells go in pixel order because the constructor fills Table_ by position.
  for (unsigned long i = 0; i < entries; ++i) cells.push_back({.Pixel = i});
  return cells;
}

PixelFormat::PixelFormat(const VisualDescription& visual, const std::vector<ColorCell>& answered)
    : Decomposed_(IsDecomposed(visual.Class)) {
  // Building the list again also validates the visual, so a PixelFormat cannot be made for one
  // that CellsToQuery refuses. Only the count is compared, not the cells' order or pixels.
  const size_t expected = CellsToQuery(visual).size();
  if (answered.size() != expected) {
    throw std::invalid_argument("expected " + std::to_string(expected) + " colormap cells, got " +
                                std::to_string(answered.size()));
  }
  if (!Decomposed_) {
    for (const ColorCell& cell : answered) {
      Table_.push_back(platform::Rgb(TopByte(cell.Red), TopByte(cell.Green), TopByte(cell.Blue)));
    }
    return;
  }
  Red_ = MakeChannel(visual.RedMask);
  Green_ = MakeChannel(visual.GreenMask);
  Blue_ = MakeChannel(visual.BlueMask);
  // Each cell's own pixel says which ramp entries it fills, so order does not matter here. The
  // clamped cells write a short channel's last entry again: in 5-6-5, cells 31 to 63 all set red's
  // entry 31.
  for (const ColorCell& cell : answered) {
    Red_.Ramp[(cell.Pixel & Red_.Mask) >> Red_.Shift] = TopByte(cell.Red);
    Green_.Ramp[(cell.Pixel & Green_.Mask) >> Green_.Shift] = TopByte(cell.Green);
    Blue_.Ramp[(cell.Pixel & Blue_.Mask) >> Blue_.Shift] = TopByte(cell.Blue);
  }
}

// An indexed value beyond the table gives 0, where a decomposed pixel always finds an entry in
// each ramp.
platform::Color PixelFormat::Of(unsigned long pixel) const {
  if (!Decomposed_) return pixel < Table_.size() ? Table_[pixel] : 0;
  return platform::Rgb(Read(Red_, pixel), Read(Green_, pixel), Read(Blue_, pixel));
}

}  // namespace harness
