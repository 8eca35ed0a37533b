// Frames reach every kind of display exactly: each layout gets the right pixel values, and a
// scaled frame is made of whole blocks.
#include "platform/core/PixelPacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

uint32_t Load(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  if (bytes == 3) return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16);
  std::memcpy(&value, at, static_cast<size_t>(bytes));
  return value;
}

TEST(PixelPacker, PacksEachLayoutsChannels) {
  struct Case {
    const char* Layout;
    PixelPacker Packer;
    Color In;
    uint32_t Expected;
  };
  const Case cases[] = {
      // 24-bit true colour, as on most screens: the colour as it is.
      {"x8r8g8b8", PixelPacker::Direct(4, 0xFF0000, 0xFF00, 0xFF), Rgb(255, 0, 128), 0xFF0080},
      {"a8r8g8b8", PixelPacker::Direct(4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), Rgb(1, 2, 3),
       0xFF010203},
      {"x8b8g8r8", PixelPacker::Direct(4, 0xFF, 0xFF00, 0xFF0000), Rgb(255, 0, 128), 0x8000FF},
      {"r8g8b8 in 3 bytes", PixelPacker::Direct(3, 0xFF0000, 0xFF00, 0xFF), Rgb(10, 20, 30),
       0x0A141E},
      // 10 bits a channel: 8-bit values spread over the wider range, so white stays white.
      {"x2r10g10b10 white", PixelPacker::Direct(4, 0x3FF00000, 0xFFC00, 0x3FF), Rgb(255, 255, 255),
       0x3FFFFFFF},
      {"x2r10g10b10 sprite", PixelPacker::Direct(4, 0x3FF00000, 0xFFC00, 0x3FF), Rgb(255, 0, 128),
       (1023u << 20) | (0u << 10) | 514u},
      // 16 bits: the nearest of the fewer levels, not the truncated value.
      {"r5g6b5", PixelPacker::Direct(2, 0xF800, 0x7E0, 0x1F), Rgb(255, 0, 128),
       (31u << 11) | (0u << 5) | 16u},
      {"r5g6b5 rounding", PixelPacker::Direct(2, 0xF800, 0x7E0, 0x1F), Rgb(132, 130, 4),
       (16u << 11) | (32u << 5) | 0u},
      // The 3-3-2 direct-colour layout of 8-bit screens (blue in the top two bits).
      {"b2g3r3", PixelPacker::Direct(1, 0x07, 0x38, 0xC0), Rgb(255, 0, 128), 0x07 | (2u << 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Packer.Pack(c.In), c.Expected) << c.Layout;
    // The same value through the row writer.
    const Image one(1, 1, c.In);
    std::vector<uint8_t> out(4, 0xEE);
    c.Packer.Pack(one, one.Bounds(), 1, out.data(), 4);
    EXPECT_EQ(Load(out.data(), c.Packer.BytesPerPixel()), c.Expected) << c.Layout << ", row";
    if (c.Packer.BytesPerPixel() < 4) {
      EXPECT_EQ(out[static_cast<size_t>(c.Packer.BytesPerPixel())], 0xEE)
          << c.Layout << ": wrote past the pixel";
    }
  }
}

TEST(PixelPacker, EveryPixelBecomesAWholeBlock) {
  Image frame(5, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 5; ++x)
      frame.Set(x, y, Rgb(static_cast<uint8_t>(x), 0, static_cast<uint8_t>(y)));
  }
  const Rect area{1, 1, 3, 2};
  for (const int32_t scale : {1, 2, 3}) {
    for (const int bytes : {4, 3, 2}) {
      const PixelPacker packer = bytes == 2 ? PixelPacker::Direct(2, 0xF800, 0x7E0, 0x1F)
                                            : PixelPacker::Direct(bytes, 0xFF0000, 0xFF00, 0xFF);
      // An output larger than the blocks, with a guard value around them.
      const int32_t width = area.Width * scale + 2, height = area.Height * scale + 2;
      const ptrdiff_t pitch = width * bytes;
      std::vector<uint8_t> out(static_cast<size_t>(pitch * height), 0xEE);
      packer.Pack(frame, area, scale, out.data() + pitch + bytes, pitch);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* at = out.data() + y * pitch + x * bytes;
          const bool inside =
              x >= 1 && y >= 1 && x <= area.Width * scale && y <= area.Height * scale;
          if (!inside) {
            EXPECT_EQ(at[0], 0xEE) << "scale " << scale << ", " << bytes << " bytes: wrote (" << x
                                   << ", " << y << ") outside the blocks";
            continue;
          }
          const Color source = frame.At(area.X + (x - 1) / scale, area.Y + (y - 1) / scale);
          EXPECT_EQ(Load(at, bytes), packer.Pack(source))
              << "scale " << scale << ", " << bytes << " bytes, output (" << x << ", " << y << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace platform
