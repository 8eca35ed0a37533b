// Tests of make-assets' BMP and JPEG encoders through the program's own decoders, and of the
// sizes the encoders refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Image.h"
#include "platform/picture/PictureDecoder.h"
#include "tools/encoders/BmpEncoder.h"
#include "tools/encoders/IcoEncoder.h"
#include "tools/encoders/JpegEncoder.h"
#include "tools/encoders/RgbImage.h"

namespace tools {
namespace {

// A picture whose channels each follow another direction, so that swapped channels, mirrored
// rows or shifted columns show in what comes back.
RgbImage Gradient(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Set(x, y,
                {static_cast<uint8_t>(255 * x / std::max(1, width - 1)),
                 static_cast<uint8_t>(255 * y / std::max(1, height - 1)),
                 static_cast<uint8_t>(255 - 255 * x / std::max(1, width - 1))});
  return image;
}

int ChannelDistance(Rgb want, platform::Color got) {
  const int red = static_cast<int>((got >> 16) & 0xFF), green = static_cast<int>((got >> 8) & 0xFF),
            blue = static_cast<int>(got & 0xFF);
  return std::max(
      {std::abs(red - want.Red), std::abs(green - want.Green), std::abs(blue - want.Blue)});
}

// The largest channel difference between what was encoded and what the decoder gives, or -1
// (with a failure) when the sizes differ.
int LargestDifference(const RgbImage& encoded, const platform::Image& decoded) {
  if (decoded.Width() != encoded.Width() || decoded.Height() != encoded.Height()) {
    ADD_FAILURE() << "decoded as " << decoded.Width() << " x " << decoded.Height() << ", encoded "
                  << encoded.Width() << " x " << encoded.Height();
    return -1;
  }
  int largest = 0;
  for (int y = 0; y < encoded.Height(); ++y)
    for (int x = 0; x < encoded.Width(); ++x)
      largest = std::max(largest, ChannelDistance(encoded.At(x, y), decoded.At(x, y)));
  return largest;
}

struct Size {
  int Width;
  int Height;
};

std::string NameOf(const testing::TestParamInfo<Size>& info) {
  return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
}

// Every padding a row can need (widths 1 to 4 and 5 need 1, 2, 3, 0 and 1 bytes), a single row
// and column, and the sprite's own size.
const Size RoundTripSizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}, {1, 9}, {125, 113}};

class BmpRoundTrip : public testing::TestWithParam<Size> {};

TEST_P(BmpRoundTrip, DecodesToTheSamePixels) {
  const RgbImage image = Gradient(GetParam().Width, GetParam().Height);
  const std::vector<uint8_t> bmp = EncodeBmp(image);
  EXPECT_EQ(LargestDifference(image, platform::DecodeBmp(bmp, "the encoded bitmap")), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip, testing::ValuesIn(RoundTripSizes), NameOf);

class JpegRoundTrip : public testing::TestWithParam<Size> {};

// A smooth picture survives the lossy encoding at a high quality within a few levels; a swapped
// channel or a wrong stride would be off by most of the range.
TEST_P(JpegRoundTrip, DecodesCloseToThePixels) {
  constexpr int Quality = 95;
  constexpr int Tolerance = 24;
  const RgbImage image = Gradient(GetParam().Width, GetParam().Height);
  const std::vector<uint8_t> jpeg = EncodeJpeg(image, Quality);
  const int largest = LargestDifference(image, platform::DecodeJpeg(jpeg, "the encoded JPEG"));
  EXPECT_GE(largest, 0);
  EXPECT_LE(largest, Tolerance);
}

// One block of 4:2:0 chroma, blocks cut short at the right and bottom edges, and the floor
// photograph's size; smaller pictures make the gradient too steep for the subsampled chroma.
const Size JpegSizes[] = {{16, 16}, {33, 17}, {64, 48}, {518, 372}};

INSTANTIATE_TEST_SUITE_P(Sizes, JpegRoundTrip, testing::ValuesIn(JpegSizes), NameOf);

// A size an encoder's header cannot hold is refused with a message, not written wrong.
TEST(Encoders, RefuseSizesTheirHeadersCannotHold) {
  EXPECT_THROW(EncodeBmp(RgbImage(0, 5)), std::invalid_argument);
  EXPECT_THROW(EncodeBmp(RgbImage(5, 0)), std::invalid_argument);
  EXPECT_THROW(EncodeIco({platform::Image(257, 257, 0)}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({platform::Image(0, 0, 0)}), std::invalid_argument);
  EXPECT_NO_THROW(EncodeIco({platform::Image(256, 256, 0)}));
}

}  // namespace
}  // namespace tools
