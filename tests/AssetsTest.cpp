// Checks the committed pictures byte by byte against their layout, independently of the decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/Palette.h"
#include "platform/TurboJpegHandle.h"

#ifndef ASSETS_DIR
#error "ASSETS_DIR must name the directory of the committed pictures"
#endif

namespace {

constexpr int SpriteWidth = 125;
constexpr int SpriteHeight = 113;
constexpr int BmpPixelOffset = 54;
constexpr int BmpRowSize = 376;
constexpr int BmpImageSize = 42488;
constexpr int BmpFileSize = 42542;
constexpr int SpritePixelCount = 4730;

constexpr int FloorWidth = 518;
constexpr int FloorHeight = 372;

using Rgb = assets::Rgb8;
using assets::Black;
using assets::White;
constexpr Rgb SpriteColour = assets::Sprite;

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.Red) + ", " + std::to_string(c.Green) + ", " +
         std::to_string(c.Blue) + ")";
}

std::vector<uint8_t> ReadAsset(const std::string& name) {
  std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t ReadLittleEndian(const std::vector<uint8_t>& bytes, size_t offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(offset + i);
  return value;
}

// The sprite ellipse's runs of columns in the rows above its middle (rows from the top); the
// rows below mirror them, row r matching row 109 - r.
struct RowRun {
  int Row;
  int First;
  int Last;
};

constexpr int EllipseTopRow = 15;
constexpr int EllipseBottomRow = 94;
constexpr std::array<RowRun, 40> UpperRuns{{
    {15, 54, 63}, {16, 49, 68}, {17, 46, 71}, {18, 44, 73}, {19, 42, 75}, {20, 40, 77},
    {21, 38, 79}, {22, 37, 80}, {23, 36, 81}, {24, 35, 82}, {25, 34, 83}, {26, 33, 84},
    {27, 32, 85}, {28, 31, 86}, {29, 30, 87}, {30, 29, 88}, {31, 29, 89}, {32, 28, 89},
    {33, 27, 90}, {34, 27, 90}, {35, 26, 91}, {36, 26, 91}, {37, 25, 92}, {38, 25, 92},
    {39, 24, 93}, {40, 24, 93}, {41, 23, 94}, {42, 23, 94}, {43, 23, 94}, {44, 23, 94},
    {45, 22, 95}, {46, 22, 95}, {47, 22, 95}, {48, 22, 95}, {49, 22, 95}, {50, 21, 96},
    {51, 21, 96}, {52, 21, 96}, {53, 21, 96}, {54, 21, 96},
}};

// The expected run of a row, from the table for the upper half and by mirroring for the lower.
std::optional<RowRun> ExpectedRun(int row) {
  if (row < EllipseTopRow || row > EllipseBottomRow) return std::nullopt;
  const int upper = std::min(row, EllipseTopRow + EllipseBottomRow - row);
  const RowRun& run = UpperRuns.at(upper - EllipseTopRow);
  return RowRun{row, run.First, run.Last};
}

// A 24-bit bottom-up BMP read straight from its bytes; rows are addressed from the top.
class Bmp {
 public:
  explicit Bmp(std::vector<uint8_t> bytes) : Bytes_(std::move(bytes)) {}

  const std::vector<uint8_t>& Bytes() const { return Bytes_; }
  size_t RowOffset(int rowFromTop) const {
    return BmpPixelOffset + static_cast<size_t>(SpriteHeight - 1 - rowFromTop) * BmpRowSize;
  }
  Rgb At(int column, int rowFromTop) const {
    const size_t i = RowOffset(rowFromTop) + static_cast<size_t>(column) * 3;
    return {Bytes_.at(i + 2), Bytes_.at(i + 1), Bytes_.at(i)};
  }

 private:
  std::vector<uint8_t> Bytes_;
};

class BitmapAssetTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Bytes_ = ReadAsset(GetParam());
    ASSERT_EQ(Bytes_.size(), static_cast<size_t>(BmpFileSize))
        << GetParam() << " in " << ASSETS_DIR << " should be " << BmpFileSize << " bytes";
  }
  std::vector<uint8_t> Bytes_;
};

struct HeaderField {
  const char* Name;
  size_t Offset;
  int Size;
  uint32_t Expected;
};

// Every field of the file header and the BITMAPINFOHEADER, at its offset in the file.
constexpr std::array<HeaderField, 16> BmpHeaderFields{{
    {"signature 'BM'", 0, 2, 0x4D42},
    {"file size", 2, 4, BmpFileSize},
    {"reserved 1", 6, 2, 0},
    {"reserved 2", 8, 2, 0},
    {"pixel data offset", 10, 4, BmpPixelOffset},
    {"info header size", 14, 4, 40},
    {"width", 18, 4, SpriteWidth},
    {"height (positive: bottom-up)", 22, 4, SpriteHeight},
    {"planes", 26, 2, 1},
    {"bits per pixel", 28, 2, 24},
    {"compression", 30, 4, 0},
    {"image size", 34, 4, BmpImageSize},
    {"horizontal resolution", 38, 4, 0},
    {"vertical resolution", 42, 4, 0},
    {"colours used", 46, 4, 0},
    {"important colours", 50, 4, 0},
}};

TEST_P(BitmapAssetTest, HeaderFieldsDescribeA24BitBottomUpBitmap) {
  for (const HeaderField& field : BmpHeaderFields) {
    EXPECT_EQ(ReadLittleEndian(Bytes_, field.Offset, field.Size), field.Expected)
        << GetParam() << ": " << field.Name << " at offset " << field.Offset;
  }
}

TEST_P(BitmapAssetTest, EveryRowEndsInOneZeroFillByte) {
  const Bmp bmp(Bytes_);
  for (int row = 0; row < SpriteHeight; ++row) {
    const size_t fill = bmp.RowOffset(row) + SpriteWidth * 3;
    EXPECT_EQ(int{Bytes_[fill]}, 0)
        << GetParam() << ": fill byte of row " << row << " from the top, at offset " << fill;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SpriteAndMask, BitmapAssetTest, ::testing::Values("sprite.bmp", "mask.bmp"),
    [](const auto& info) {
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

// Reads the sprite and the mask once for the tests of their pixels.
class SpritePixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> sprite = ReadAsset("sprite.bmp");
    std::vector<uint8_t> mask = ReadAsset("mask.bmp");
    ASSERT_EQ(sprite.size(), static_cast<size_t>(BmpFileSize)) << "sprite.bmp size";
    ASSERT_EQ(mask.size(), static_cast<size_t>(BmpFileSize)) << "mask.bmp size";
    Sprite_.emplace(std::move(sprite));
    Mask_.emplace(std::move(mask));
  }
  std::optional<Bmp> Sprite_;
  std::optional<Bmp> Mask_;
};

TEST_F(SpritePixelsTest, SpriteColourFillsExactlyTheEllipseRuns) {
  int spritePixels = 0;
  for (int row = 0; row < SpriteHeight; ++row) {
    const std::optional<RowRun> run = ExpectedRun(row);
    bool rowReported = false;
    for (int column = 0; column < SpriteWidth; ++column) {
      const bool inside = run && column >= run->First && column <= run->Last;
      const Rgb pixel = Sprite_->At(column, row);
      const Rgb expected = inside ? SpriteColour : Black;
      if (pixel == SpriteColour) ++spritePixels;
      // The first wrong pixel of a row is enough to see a wrong run; more would only be noise.
      if (pixel != expected && !rowReported) {
        rowReported = true;
        ADD_FAILURE() << "sprite.bmp at column " << column << ", row " << row
                      << " from the top: expected " << Describe(expected) << ", found "
                      << Describe(pixel)
                      << (run ? " (row's run is " + std::to_string(run->First) + "-" +
                                    std::to_string(run->Last) + ")"
                              : " (row has no run)");
      }
    }
  }
  EXPECT_EQ(spritePixels, SpritePixelCount) << "number of sprite-colour pixels";
}

// Guards the expected runs themselves: the table has to add up to the ellipse's pixel count and
// mirror about the middle, so that a typo in it cannot hide a matching fault in the picture.
TEST_F(SpritePixelsTest, LowerHalfMirrorsUpperHalfRowByRow) {
  int tablePixels = 0;
  for (const RowRun& run : UpperRuns) tablePixels += 2 * (run.Last - run.First + 1);
  EXPECT_EQ(tablePixels, SpritePixelCount) << "pixels covered by the table of runs, both halves";

  for (int row = EllipseTopRow; row <= (EllipseTopRow + EllipseBottomRow) / 2; ++row) {
    const int mirror = EllipseTopRow + EllipseBottomRow - row;
    for (int column = 0; column < SpriteWidth; ++column) {
      if (Sprite_->At(column, row) != Sprite_->At(column, mirror)) {
        ADD_FAILURE() << "sprite.bmp row " << row << " and row " << mirror << " differ at column "
                      << column << ": " << Describe(Sprite_->At(column, row)) << " vs "
                      << Describe(Sprite_->At(column, mirror));
        break;
      }
    }
  }
}

TEST_F(SpritePixelsTest, MaskIsWhereTheSpriteIsNot) {
  int mismatches = 0;
  for (int row = 0; row < SpriteHeight; ++row) {
    for (int column = 0; column < SpriteWidth; ++column) {
      const Rgb sprite = Sprite_->At(column, row);
      const Rgb mask = Mask_->At(column, row);
      // The compositing ANDs the mask into the floor and then ORs the sprite over it: the two
      // must be exact opposites, white over black and black under the sprite colour. A sprite
      // pixel of any other colour is reported by the test of the ellipse.
      const Rgb expected = sprite == SpriteColour ? Black : White;
      if (mask != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "mask.bmp at column " << column << ", row " << row << ": expected "
                      << Describe(expected) << " under sprite pixel " << Describe(sprite)
                      << ", found " << Describe(mask);
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "mask pixels that are not the inverse of the sprite";
}

// The JPEG's segments from SOI up to the start of the scan data.
struct JpegSegment {
  uint8_t Marker;
  std::vector<uint8_t> Payload;  // the bytes after the length field
};

// Walks the marker segments; returns nothing if the structure is broken before SOS.
std::optional<std::vector<JpegSegment>> WalkJpegHeaders(const std::vector<uint8_t>& bytes,
                                                        std::string& problem) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    problem = "file does not start with SOI (FF D8)";
    return std::nullopt;
  }
  std::vector<JpegSegment> segments;
  size_t at = 2;
  while (true) {
    if (at + 4 > bytes.size()) {
      problem = "file ends before SOS, at offset " + std::to_string(at);
      return std::nullopt;
    }
    if (bytes[at] != 0xFF) {
      problem = "expected a marker at offset " + std::to_string(at);
      return std::nullopt;
    }
    const uint8_t marker = bytes[at + 1];
    const size_t length = static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) {
      problem = "segment at offset " + std::to_string(at) + " has a bad length";
      return std::nullopt;
    }
    segments.push_back({marker, {bytes.begin() + at + 4, bytes.begin() + at + 2 + length}});
    if (marker == 0xDA) return segments;  // SOS: entropy-coded data follows
    at += 2 + length;
  }
}

class FloorJpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes_ = ReadAsset("floor.jpg");
    ASSERT_FALSE(Bytes_.empty()) << "floor.jpg missing or empty in " << ASSETS_DIR;
    std::string problem;
    auto segments = WalkJpegHeaders(Bytes_, problem);
    ASSERT_TRUE(segments) << "floor.jpg: " << problem;
    Segments_ = std::move(*segments);
  }

  const JpegSegment* Find(uint8_t marker) const {
    for (const JpegSegment& segment : Segments_)
      if (segment.Marker == marker) return &segment;
    return nullptr;
  }

  std::vector<uint8_t> Bytes_;
  std::vector<JpegSegment> Segments_;
};

TEST_F(FloorJpegTest, FirstSegmentIsJfifApp0) {
  const JpegSegment& first = Segments_.front();
  ASSERT_EQ(int{first.Marker}, 0xE0) << "first segment after SOI should be APP0";
  ASSERT_GE(first.Payload.size(), 5u) << "APP0 too short for an identifier";
  EXPECT_EQ(std::string(first.Payload.begin(), first.Payload.begin() + 5), std::string("JFIF\0", 5))
      << "APP0 identifier";
}

TEST_F(FloorJpegTest, FrameIsBaseline8Bit518x372With420Sampling) {
  for (const JpegSegment& segment : Segments_) {
    const bool otherFrame = segment.Marker >= 0xC1 && segment.Marker <= 0xCF &&
                            segment.Marker != 0xC4 && segment.Marker != 0xC8 &&
                            segment.Marker != 0xCC;
    EXPECT_FALSE(otherFrame) << "found frame marker FF" << std::hex << std::uppercase
                             << int(segment.Marker)
                             << " (only baseline FFC0 is allowed; FFC2 is progressive)";
  }
  const JpegSegment* frame = Find(0xC0);
  ASSERT_NE(frame, nullptr) << "no SOF0 (FFC0) frame header before SOS";
  const std::vector<uint8_t>& sof = frame->Payload;
  ASSERT_EQ(sof.size(), 6u + 3 * 3) << "SOF0 length for three components";
  EXPECT_EQ(int{sof[0]}, 8) << "sample precision";
  EXPECT_EQ(sof[1] << 8 | sof[2], FloorHeight) << "frame height";
  EXPECT_EQ(sof[3] << 8 | sof[4], FloorWidth) << "frame width";
  ASSERT_EQ(int{sof[5]}, 3) << "component count";
  // Each component: id, then horizontal sampling in the high nibble, vertical in the low one.
  constexpr std::array<uint8_t, 3> ExpectedSampling{0x22, 0x11, 0x11};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(int{sof[6 + 3 * i + 1]}, int{ExpectedSampling[i]})
        << "sampling factors of component " << i << " (0x22 is 2 x 2, 0x11 is 1 x 1)";
  }
}

TEST_F(FloorJpegTest, DecodedPixelsNeverHoldTheSpriteColour) {
  const platform::TurboJpegHandle decoder(tjInitDecompress());
  ASSERT_NE(decoder, nullptr) << platform::TurboJpegError(decoder);
  std::vector<uint8_t> pixels(static_cast<size_t>(FloorWidth) * FloorHeight * 3);
  const int result = tjDecompress2(decoder.get(), Bytes_.data(), Bytes_.size(), pixels.data(),
                                   FloorWidth, 0, FloorHeight, TJPF_RGB, 0);
  ASSERT_EQ(result, 0) << "floor.jpg does not decode: " << platform::TurboJpegError(decoder);

  int found = 0;
  for (size_t i = 0; i < pixels.size(); i += 3) {
    if (Rgb{pixels[i], pixels[i + 1], pixels[i + 2]} == SpriteColour && ++found == 1) {
      ADD_FAILURE() << "floor.jpg holds the sprite colour at (" << (i / 3) % FloorWidth << ", "
                    << (i / 3) / FloorWidth << ")";
    }
  }
  EXPECT_EQ(found, 0) << "decoded floor pixels equal to the sprite colour "
                      << Describe(SpriteColour);
}

}  // namespace
