// Twips, the unit the window and its panels are laid out in, and their conversion to pixels.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

constexpr int32_t TwipsPerPixel = 15;

// The pixels of a length in twips. Throws std::invalid_argument, naming the length as `what`,
// when it is not a whole number of pixels: a layout is drawn on whole pixels, and rounding one
// length would leave the panels a pixel off from where they were designed.
constexpr int32_t TwipsToPixels(int32_t twips, const char* what) {
  if (twips % TwipsPerPixel != 0) {
    throw std::invalid_argument(std::string(what) + " of " + std::to_string(twips) +
                                " twips is not a whole number of pixels");
  }
  return twips / TwipsPerPixel;
}

}  // namespace platform
