// Finds a sprite in screenshots by the run of colour that its picture's top row starts with.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Geometry.h"
#include "platform/core/Image.h"

namespace harness {

class SpriteFinder {
 public:
  // `sprite` is the sprite's picture on a black surround; throws std::invalid_argument when
  // it is black all over.
  explicit SpriteFinder(const platform::Image& sprite);

  // The colour of the top run, and where the run lies in the picture.
  platform::Color Color() const { return Color_; }
  int32_t TopRow() const { return TopRow_; }
  int32_t RunStart() const { return RunStart_; }
  int32_t RunLength() const { return RunLength_; }

  // Where the picture's top-left corner lies in `shot`'s coordinates, from the first row of
  // `shot` that holds the colour; nothing when the run there is cut off by an edge of `shot`
  // or is not the top run.
  std::optional<platform::Point> Locate(const platform::Image& shot) const;
  // Whether any pixel of the colour shows, cut off or not.
  bool Shows(const platform::Image& shot) const;

 private:
  platform::Color Color_ = 0;
  int32_t TopRow_ = 0;
  int32_t RunStart_ = 0;
  int32_t RunLength_ = 0;
};

}  // namespace harness
