// The window's icons as the program carries them: packed at build time, read where they lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "assets/Embedded.h"
#include "platform/core/IconSet.h"
#include "platform/core/SquareIcons.h"
#include "platform/picture/PictureDecoder.h"

namespace {

using platform::Color;
using platform::IconSet;
using platform::Image;

// The sprite with its mask as transparency, as the icons are drawn from it.
Image SpriteIcon() {
  const Image sprite = platform::DecodePicture(assets::SpriteBmp().Bytes, "sprite.bmp");
  const Image mask = platform::DecodePicture(assets::MaskBmp().Bytes, "mask.bmp");
  Image icon(sprite.Width(), sprite.Height());
  for (int32_t y = 0; y < icon.Height(); ++y) {
    for (int32_t x = 0; x < icon.Width(); ++x) {
      if (mask.At(x, y) == 0) icon.Set(x, y, 0xFF000000u | sprite.At(x, y));
    }
  }
  return icon;
}

TEST(IconSet, TheEmbeddedSetIsTheSpriteResampledToEverySizeSmallestFirst) {
  const IconSet set(assets::IconsBin().Bytes);
  const Image square = platform::CenteredInSquare(SpriteIcon());
  ASSERT_EQ(set.Icons().size(), platform::WindowIconSizes.size());
  for (size_t i = 0; i < set.Icons().size(); ++i) {
    const platform::SquareIcon& icon = set.Icons()[i];
    ASSERT_EQ(icon.Side, platform::WindowIconSizes[i]);
    const Image expected = platform::BoxResample(square, icon.Side);
    for (int32_t y = 0; y < icon.Side; ++y) {
      for (int32_t x = 0; x < icon.Side; ++x) {
        ASSERT_EQ(icon.At(x, y), expected.At(x, y))
            << "at " << x << ", " << y << " of the " << icon.Side << "-pixel icon";
      }
    }
  }
}

TEST(IconSet, ReadsBackWhatWasPacked) {
  Image small(1, 1, 0x80102030u), large(2, 2, 0xFF000000u);
  large.Set(1, 0, 0x01020304u);
  const std::vector<uint8_t> packed = platform::PackIcons({small, large});
  // Width, height and pixels, each a little-endian word: 3 words and then 6.
  ASSERT_EQ(packed.size(), (3 + 6) * 4u);
  EXPECT_EQ(packed[8], 0x30);
  EXPECT_EQ(packed[11], 0x80);
  const IconSet set(packed);
  ASSERT_EQ(set.Icons().size(), 2u);
  EXPECT_EQ(set.Icons()[0].Side, 1);
  EXPECT_EQ(set.Icons()[0].At(0, 0), 0x80102030u);
  EXPECT_EQ(set.Icons()[1].At(1, 0), 0x01020304u);
  EXPECT_EQ(set.Icons()[1].At(0, 1), 0xFF000000u);
  EXPECT_EQ(set.Packed().size(), packed.size());
}

TEST(IconSet, RefusesWhatIsNoSetOfSquareIcons) {
  const std::vector<uint8_t> one = platform::PackIcons({Image(1, 1, 7)});
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
  };
  std::vector<uint8_t> cutWord = one;
  cutWord.pop_back();
  std::vector<uint8_t> cutPixels = platform::PackIcons({Image(2, 2)});
  cutPixels.resize(cutPixels.size() - 4);
  const std::vector<uint8_t> oblong = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> empty = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> huge = {0, 0, 0, 0x10, 0, 0, 0, 0x10};
  const Case cases[] = {{"a cut word", cutWord},           {"a header alone", {1, 0, 0, 0}},
                        {"cut pixels", cutPixels},         {"an oblong icon", oblong},
                        {"an icon without pixels", empty}, {"an icon of 2^28 pixels a side", huge}};
  for (const Case& c : cases) {
    EXPECT_THROW(IconSet{c.Bytes}, std::invalid_argument) << c.What;
  }
  EXPECT_TRUE(IconSet(std::vector<uint8_t>{}).Empty());
}

}  // namespace
