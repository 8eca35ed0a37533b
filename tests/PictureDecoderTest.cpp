// Tests of the JPEG and BMP decoders on pictures built in memory, damaged copies, and the assets.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/Palette.h"
#include "platform/picture/BmpLayout.h"
#include "platform/picture/PictureDecoder.h"
#include "platform/picture/TurboJpegHandle.h"

#ifndef ASSETS_DIR
#error "ASSETS_DIR must name the directory of the program's pictures"
#endif
#ifndef FUZZ_SEEDS_DIR
#error "FUZZ_SEEDS_DIR must name the directory of the fuzzer's seed pictures"
#endif
#ifndef FUZZ_REGRESSIONS_DIR
#error "FUZZ_REGRESSIONS_DIR must name the directory of inputs the fuzzer once broke us with"
#endif

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Helpers shared by both formats.

// A distinct colour for every pixel with three different channels, so that a swapped channel, a
// mirrored row or a shifted column changes the picture.
Color Pattern(int32_t x, int32_t y) {
  return Rgb(static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(60 * y + 20),
             static_cast<uint8_t>(7 * x + 13 * y + 30));
}

std::string Hex(Color c) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(c >> shift) & 0xF];
  return text;
}

// Compares pictures and names the first pixel that differs, which says more than "not equal".
testing::AssertionResult SamePicture(const Image& expected, const Image& actual) {
  if (expected.Size() != actual.Size()) {
    return testing::AssertionFailure()
           << "expected a " << expected.Width() << " x " << expected.Height() << " picture, got "
           << actual.Width() << " x " << actual.Height();
  }
  for (int32_t y = 0; y < expected.Height(); ++y) {
    for (int32_t x = 0; x < expected.Width(); ++x) {
      if (expected.At(x, y) != actual.At(x, y)) {
        return testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): expected " << Hex(expected.At(x, y))
               << ", got " << Hex(actual.At(x, y));
      }
    }
  }
  return testing::AssertionSuccess();
}

Image PatternImage(int32_t width, int32_t height) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.Set(x, y, Pattern(x, y));
  }
  return image;
}

// Runs a decode that must be refused and returns its message; a picture coming back fails the
// test. Exceptions of any other type escape and fail it too.
std::string RefusalOf(const std::function<Image()>& decode) {
  try {
    const Image image = decode();
    ADD_FAILURE() << "expected a PictureError, got a " << image.Width() << " x " << image.Height()
                  << " picture";
  } catch (const PictureError& error) {
    return error.what();
  }
  return {};
}

// The message must start with the picture's name and contain the given explanation.
void ExpectRefusal(const std::string& message, std::string_view name, std::string_view reason) {
  const std::string prefix = std::string(name) + ": ";
  EXPECT_TRUE(message.starts_with(prefix))
      << "expected the message to start with \"" << prefix << "\", got \"" << message << "\"";
  EXPECT_NE(message.find(reason), std::string::npos)
      << "expected the message to mention \"" << reason << "\", got \"" << message << "\"";
}

std::optional<Bytes> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// BMP pictures written in memory.

using platform::bmp::BitCountAt;
using platform::bmp::CompressionAt;
using platform::bmp::FileSizeAt;
using platform::bmp::HeightAt;
using platform::bmp::InfoSizeAt;
using platform::bmp::PixelOffsetAt;
using platform::bmp::PlanesAt;
using platform::bmp::ReservedAt;
using platform::bmp::WidthAt;
constexpr uint32_t BmpFileHeaderSize = platform::bmp::FileHeaderSize;
constexpr uint32_t BmpInfoHeaderSize = platform::bmp::InfoHeaderSize;
constexpr uint32_t BmpV4HeaderSize = platform::bmp::V4HeaderSize;
constexpr uint32_t BmpV5HeaderSize = platform::bmp::V5HeaderSize;
constexpr uint32_t BmpHeadersSize = platform::bmp::HeadersSize;
// Padding bytes are written with this value so that reading one as a pixel shows.
constexpr uint8_t BmpPaddingByte = 0xA5;

void PutU16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

size_t BmpRowBytes(int32_t width) {
  return (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
}

// A 24-bit BMP of Pattern() with a BITMAPINFOHEADER, bottom-up unless asked otherwise.
Bytes MakeBmp(int32_t width, int32_t height, bool topDown = false) {
  const size_t rowBytes = BmpRowBytes(width);
  Bytes bytes(BmpHeadersSize + rowBytes * height, BmpPaddingByte);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutU32(bytes, FileSizeAt, static_cast<uint32_t>(bytes.size()));
  PutU32(bytes, ReservedAt, 0);
  PutU32(bytes, PixelOffsetAt, BmpHeadersSize);
  PutU32(bytes, InfoSizeAt, BmpInfoHeaderSize);
  PutU32(bytes, WidthAt, static_cast<uint32_t>(width));
  PutU32(bytes, HeightAt, static_cast<uint32_t>(topDown ? -height : height));
  PutU16(bytes, PlanesAt, 1);
  PutU16(bytes, BitCountAt, 24);
  for (size_t at = CompressionAt; at < BmpHeadersSize; ++at) bytes[at] = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t fileRow = topDown ? y : height - 1 - y;
    uint8_t* pixel = bytes.data() + BmpHeadersSize + fileRow * rowBytes;
    for (int32_t x = 0; x < width; ++x, pixel += 3) {
      pixel[0] = BlueOf(Pattern(x, y));
      pixel[1] = GreenOf(Pattern(x, y));
      pixel[2] = RedOf(Pattern(x, y));
    }
  }
  return bytes;
}

// Widths 1 to 4 need 3, 2, 1 and 0 padding bytes per row, so together they cover every padding.
TEST(BmpDecoder, ReadsEveryRowPaddingInBothOrientations) {
  constexpr int32_t Height = 3;
  for (int32_t width = 1; width <= 4; ++width) {
    for (const bool topDown : {false, true}) {
      SCOPED_TRACE("width " + std::to_string(width) + (topDown ? ", top-down" : ", bottom-up"));
      EXPECT_TRUE(SamePicture(PatternImage(width, Height),
                              DecodeBmp(MakeBmp(width, Height, topDown), "pattern.bmp")));
    }
  }
}

// The fields that common writers fill carelessly must not stop a picture whose pixels are all
// there.
TEST(BmpDecoder, ToleratesFieldsThatDoNotAffectThePixels) {
  constexpr int32_t Width = 5;
  constexpr int32_t Height = 3;
  struct Variant {
    const char* Label;
    std::function<Bytes()> Make;
  };
  const std::vector<Variant> variants = {
      {"file-size field 0",
       [] {
         Bytes b = MakeBmp(Width, Height);
         PutU32(b, FileSizeAt, 0);
         return b;
       }},
      {"file-size field far too large",
       [] {
         Bytes b = MakeBmp(Width, Height);
         PutU32(b, FileSizeAt, 0x7FFFFFFF);
         return b;
       }},
      {"bytes after the pixel rows",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.insert(b.end(), 100, 0x5A);
         return b;
       }},
      {"a gap before the pixel rows (as with a colour table)",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.insert(b.begin() + BmpHeadersSize, 16, 0x5A);
         PutU32(b, PixelOffsetAt, BmpHeadersSize + 16);
         return b;
       }},
      {"a V4 info header",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.insert(b.begin() + BmpHeadersSize, BmpV4HeaderSize - BmpInfoHeaderSize, 0);
         PutU32(b, InfoSizeAt, BmpV4HeaderSize);
         PutU32(b, PixelOffsetAt, BmpFileHeaderSize + BmpV4HeaderSize);
         return b;
       }},
      {"a V5 info header",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.insert(b.begin() + BmpHeadersSize, BmpV5HeaderSize - BmpInfoHeaderSize, 0);
         PutU32(b, InfoSizeAt, BmpV5HeaderSize);
         PutU32(b, PixelOffsetAt, BmpFileHeaderSize + BmpV5HeaderSize);
         return b;
       }},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.Label);
    EXPECT_TRUE(SamePicture(PatternImage(Width, Height), DecodeBmp(variant.Make(), "lenient.bmp")));
  }
}

TEST(BmpDecoder, RefusesDamagedFilesWithAMessageNamingThePicture) {
  constexpr int32_t Width = 5;  // rows of 15 bytes and 1 padding byte
  constexpr int32_t Height = 3;
  const auto patched = [](size_t at, uint32_t value, bool wide = true) {
    return [=] {
      Bytes b = MakeBmp(Width, Height);
      if (wide) {
        PutU32(b, at, value);
      } else {
        PutU16(b, at, static_cast<uint16_t>(value));
      }
      return b;
    };
  };
  constexpr bool Narrow = false;
  struct Case {
    const char* Label;
    std::function<Bytes()> Make;
    const char* Reason;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; }, "empty"},
      {"wrong magic",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b[1] = 'N';
         return b;
       },
       "not a BMP"},
      {"only the magic",
       [] {
         return Bytes{'B', 'M'};
       },
       "truncated"},
      {"info header cut short",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.resize(30);
         return b;
       },
       "truncated: the BMP headers need 54 bytes, the file has 30"},
      {"OS/2 info header", patched(InfoSizeAt, 12), "info header of 12 bytes"},
      {"info header size past the end", patched(InfoSizeAt, 0xFFFFFFFF), "info header"},
      {"planes 2", patched(PlanesAt, 2, Narrow), "2 planes"},
      {"8 bits per pixel", patched(BitCountAt, 8, Narrow), "8 bits per pixel"},
      {"32 bits per pixel", patched(BitCountAt, 32, Narrow), "32 bits per pixel"},
      {"run-length compression", patched(CompressionAt, 1), "compression 1"},
      {"zero width", patched(WidthAt, 0), "no pixels (0 x 3)"},
      {"negative width", patched(WidthAt, static_cast<uint32_t>(-5)), "no pixels (-5 x 3)"},
      {"zero height", patched(HeightAt, 0), "no pixels (5 x 0)"},
      // The most negative height has no 32-bit opposite; negating it naively is undefined.
      {"most negative height", patched(HeightAt, 0x80000000), "too large"},
      {"absurd width x height",
       [] {
         Bytes b = MakeBmp(Width, Height);
         PutU32(b, WidthAt, 100000);
         PutU32(b, HeightAt, 100000);
         return b;
       },
       "too large (100000 x 100000"},
      // Width times three overflows 32 bits here.
      {"largest width", patched(WidthAt, 0x7FFFFFFF), "too large"},
      // Within the size limit, but the pixels are not there.
      {"largest allowed size in a small file",
       [] {
         Bytes b = MakeBmp(Width, Height);
         PutU32(b, WidthAt, 16384);
         PutU32(b, HeightAt, static_cast<uint32_t>(-16384));
         return b;
       },
       "truncated: the pixel rows need 805306368 bytes from offset 54"},
      {"pixel offset past the end", patched(PixelOffsetAt, 1000),
       "truncated: the pixel rows need 48 bytes from offset 1000, the file has 102"},
      // An offset near 4 GiB overflows a 32-bit sum with the row bytes.
      {"pixel offset near 4 GiB", patched(PixelOffsetAt, 0xFFFFFFF0), "truncated"},
      {"pixel offset inside the headers", patched(PixelOffsetAt, 20), "into its headers"},
      {"rows short by one byte",
       [] {
         Bytes b = MakeBmp(Width, Height);
         b.pop_back();
         return b;
       },
       "truncated: the pixel rows need 48 bytes from offset 54, the file has 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const Bytes bytes = c.Make();
    ExpectRefusal(RefusalOf([&] { return DecodeBmp(bytes, "sprite.bmp"); }), "sprite.bmp",
                  c.Reason);
  }
}

// ---------------------------------------------------------------------------------------------
// JPEG pictures encoded in memory with the same library.

constexpr int Quality = 95;
constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t BaselineFrame = 0xC0;
constexpr uint8_t StartOfScan = 0xDA;
// In a frame header: marker (2), length (2), precision (1), then height and width (2 each).
constexpr size_t FrameHeightAt = 5;
constexpr size_t FrameWidthAt = 7;

Bytes EncodeJpeg(const Image& image, int subsampling, int flags = 0) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < image.Height(); ++y) {
    for (int32_t x = 0; x < image.Width(); ++x) {
      rgb.insert(rgb.end(),
                 {RedOf(image.At(x, y)), GreenOf(image.At(x, y)), BlueOf(image.At(x, y))});
    }
  }
  TurboJpegHandle handle(tjInitCompress());
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle.get(), rgb.data(), image.Width(), 0, image.Height(),
                                 TJPF_RGB, &jpeg, &size, subsampling, Quality, flags);
  Bytes bytes;
  if (result == 0) bytes.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  EXPECT_EQ(result, 0) << "the test picture could not be encoded: " << TurboJpegError(handle);
  return bytes;
}

// The library's own decode with the given flags, as the yardstick for ours.
Image ReferenceDecode(const Bytes& jpeg, int flags) {
  TurboJpegHandle handle(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    ADD_FAILURE() << "reference header: " << TurboJpegError(handle);
    return {};
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB,
                    flags) != 0) {
    ADD_FAILURE() << "reference decode: " << TurboJpegError(handle);
    return {};
  }
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      image.Set(x, y, Rgb(p[0], p[1], p[2]));
    }
  }
  return image;
}

// Offset of the first marker segment of the given kind; the tables and frame come before any
// entropy-coded data, so a plain search cannot mistake data for a marker.
size_t FindMarker(const Bytes& jpeg, uint8_t marker) {
  for (size_t at = 0; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == MarkerPrefix && jpeg[at + 1] == marker) return at;
  }
  ADD_FAILURE() << "the test JPEG has no marker " << int{marker};
  return 0;
}

size_t EntropyDataStart(const Bytes& jpeg) {
  const size_t scan = FindMarker(jpeg, StartOfScan);
  return scan + 2 + ((size_t{jpeg[scan + 2]} << 8) | jpeg[scan + 3]);
}

Bytes WithFrameSize(Bytes jpeg, uint16_t width, uint16_t height) {
  const size_t frame = FindMarker(jpeg, BaselineFrame);
  jpeg[frame + FrameHeightAt] = static_cast<uint8_t>(height >> 8);
  jpeg[frame + FrameHeightAt + 1] = static_cast<uint8_t>(height);
  jpeg[frame + FrameWidthAt] = static_cast<uint8_t>(width >> 8);
  jpeg[frame + FrameWidthAt + 1] = static_cast<uint8_t>(width);
  return jpeg;
}

// A smooth colour ramp with a sharp edge: enough detail for the fast DCT and the fast
// upsampling to give different pixels from the accurate ones.
Image JpegTestPicture(int32_t width, int32_t height) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool edge = x > width / 2;
      image.Set(x, y,
                Rgb(static_cast<uint8_t>(edge ? 230 : 15 * x), static_cast<uint8_t>(25 * y + 5),
                    static_cast<uint8_t>(edge ? 40 : 255 - 11 * x)));
    }
  }
  return image;
}

class JpegDecoderTest : public testing::Test {
 protected:
  static constexpr int32_t Width = 16;
  static constexpr int32_t Height = 8;
  const Bytes Jpeg_ = EncodeJpeg(JpegTestPicture(Width, Height), TJSAMP_420);
};

TEST_F(JpegDecoderTest, MatchesTheLibrarysAccurateDecodePixelForPixel) {
  const Image accurate = ReferenceDecode(Jpeg_, 0);
  // Without these differences the comparison below could not tell the accurate path from the
  // fast ones.
  ASSERT_FALSE(SamePicture(accurate, ReferenceDecode(Jpeg_, TJFLAG_FASTUPSAMPLE)))
      << "the test picture decodes the same with fast upsampling";
  ASSERT_FALSE(SamePicture(accurate, ReferenceDecode(Jpeg_, TJFLAG_FASTDCT)))
      << "the test picture decodes the same with the fast DCT";

  EXPECT_TRUE(SamePicture(accurate, DecodeJpeg(Jpeg_, "floor.jpg")));
}

// Odd sizes leave partial blocks and MCUs at the right and bottom; grey pictures have one
// component that must be spread to all three channels. Comparing with the library's own RGB
// decode also proves that the unused top byte of every Color is zero.
TEST_F(JpegDecoderTest, DecodesEverySamplingAndOddSizes) {
  struct Case {
    int32_t Width;
    int32_t Height;
    int Subsampling;
  };
  for (const Case& c : {Case{16, 8, TJSAMP_444}, Case{13, 7, TJSAMP_422}, Case{17, 9, TJSAMP_420},
                        Case{9, 5, TJSAMP_GRAY}, Case{1, 1, TJSAMP_420}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + ", sampling " +
                 std::to_string(c.Subsampling));
    const Bytes jpeg = EncodeJpeg(JpegTestPicture(c.Width, c.Height), c.Subsampling);
    EXPECT_TRUE(SamePicture(ReferenceDecode(jpeg, 0), DecodeJpeg(jpeg, "floor.jpg")));
  }
}

TEST_F(JpegDecoderTest, RefusesDamagedFilesRatherThanShowingHalfAPicture) {
  const size_t entropyStart = EntropyDataStart(Jpeg_);
  const size_t end = Jpeg_.size() - 2;  // before the end-of-image marker
  ASSERT_LT(entropyStart + 4, end) << "the test JPEG has almost no entropy-coded data";
  struct Case {
    const char* Label;
    Bytes Jpeg;
    const char* Reason;
  };
  Bytes truncated(Jpeg_.begin(), Jpeg_.begin() + (entropyStart + end) / 2);
  // Runs of 1 bits are not a valid Huffman code in any table the encoder writes.
  Bytes corrupted = Jpeg_;
  for (size_t at = entropyStart; at + 1 < end; at += 2) {
    corrupted[at] = 0xFF;
    corrupted[at + 1] = 0x00;  // a stuffed zero, so the 0xFF is data and not a marker
  }
  Bytes arithmetic = Jpeg_;
  arithmetic[FindMarker(arithmetic, BaselineFrame) + 1] = 0xC9;
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"only the start-of-image marker", {0xFF, 0xD8}, "no picture"},
      {"cut in the middle of the entropy-coded data", truncated, "damaged JPEG data"},
      {"entropy-coded data overwritten", corrupted, "damaged JPEG data"},
      {"zero width in the frame header", WithFrameSize(Jpeg_, 0, Height), "damaged JPEG header"},
      {"zero height in the frame header", WithFrameSize(Jpeg_, Width, 0), "damaged JPEG header"},
      {"garbage after the start-of-image marker",
       {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
       "no picture"},
      {"absurd size", WithFrameSize(Jpeg_, 65000, 65000), "too large (65000 x 65000"},
      // Allowed dimensions, but far more pixels than the file has data for.
      {"large size in a small file", WithFrameSize(Jpeg_, 16384, 16384), "truncated"},
      {"progressive", EncodeJpeg(JpegTestPicture(Width, Height), TJSAMP_420, TJFLAG_PROGRESSIVE),
       "only baseline"},
      {"arithmetic-coded frame", arithmetic, "only baseline"},
      {"a BMP", MakeBmp(3, 2), "not a JPEG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    ExpectRefusal(RefusalOf([&] { return DecodeJpeg(c.Jpeg, "floor.jpg"); }), "floor.jpg",
                  c.Reason);
  }
}

// ---------------------------------------------------------------------------------------------
// Choosing the decoder.

TEST(DecodePicture, ChoosesTheDecoderByTheLeadingBytes) {
  const Bytes jpeg = EncodeJpeg(JpegTestPicture(16, 8), TJSAMP_420);
  EXPECT_TRUE(SamePicture(DecodeJpeg(jpeg, "a.jpg"), DecodePicture(jpeg, "a.jpg")));
  EXPECT_TRUE(SamePicture(PatternImage(3, 2), DecodePicture(MakeBmp(3, 2), "a.bmp")));
}

TEST(DecodePicture, RefusesUnknownBytesWithAMessageNamingThePicture) {
  struct Case {
    const char* Label;
    Bytes Input;
    const char* Reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"a GIF",
       {'G', 'I', 'F', '8', '9', 'a'},
       "not a JPEG or BMP picture (starts with 0x47 0x49)"},
      {"one byte of a JPEG signature", {0xFF}, "not a JPEG or BMP picture (starts with 0xff)"},
      {"one byte of a BMP signature", {'B'}, "not a JPEG or BMP picture (starts with 0x42)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    ExpectRefusal(RefusalOf([&] { return DecodePicture(c.Input, "mystery.dat"); }), "mystery.dat",
                  c.Reason);
  }
}

// ---------------------------------------------------------------------------------------------
// The program's own pictures.

class AssetTest : public testing::Test {
 protected:
  // Decodes an asset, or returns nothing when the file is not there (a fault of the tree).
  static std::optional<Image> DecodeAsset(const char* file) {
    const std::optional<Bytes> bytes = ReadFile(std::filesystem::path(ASSETS_DIR) / file);
    if (!bytes) return std::nullopt;
    return DecodePicture(*bytes, file);
  }
};

TEST_F(AssetTest, FloorPhotographHasItsSize) {
  const std::optional<Image> floor = DecodeAsset("floor.jpg");
  ASSERT_TRUE(floor) << "assets/floor.jpg is missing";
  EXPECT_EQ(floor->Size(), (Size{518, 372}))
      << "got " << floor->Width() << " x " << floor->Height();
}

// The compositing tells the sprite from the floor by its colour, so the photograph, decoded as
// the program decodes it, must never hold that colour exactly.
TEST_F(AssetTest, FloorPhotographNeverHoldsTheSpriteColour) {
  const std::optional<Image> floor = DecodeAsset("floor.jpg");
  ASSERT_TRUE(floor) << "assets/floor.jpg is missing";
  for (int32_t y = 0; y < floor->Height(); ++y) {
    for (int32_t x = 0; x < floor->Width(); ++x) {
      ASSERT_NE(floor->At(x, y), assets::SpritePixel) << "at (" << x << ", " << y << ")";
    }
  }
}

// The mask is white where the sprite is black and black where the sprite is pink, so that an AND
// with it clears exactly the sprite's pixels. It is not the bitwise complement of the sprite: that
// would be (0, 255, 127) under the sprite colour.
TEST_F(AssetTest, SpriteIsPinkOnBlackAndMaskIsWhiteWhereTheSpriteIsBlack) {
  const std::optional<Image> sprite = DecodeAsset("sprite.bmp");
  const std::optional<Image> mask = DecodeAsset("mask.bmp");
  ASSERT_TRUE(sprite) << "assets/sprite.bmp is missing";
  ASSERT_TRUE(mask) << "assets/mask.bmp is missing";
  constexpr Color Black = assets::Pixel(assets::Black);
  constexpr Color White = assets::Pixel(assets::White);
  constexpr Color SpriteColor = assets::SpritePixel;
  ASSERT_EQ(sprite->Size(), (Size{125, 113}))
      << "got " << sprite->Width() << " x " << sprite->Height();
  ASSERT_EQ(mask->Size(), sprite->Size()) << "got " << mask->Width() << " x " << mask->Height();
  EXPECT_EQ(sprite->At(0, 0), Black) << "got " << Hex(sprite->At(0, 0));

  // A decoder that swapped red and blue would turn the sprite colour into (128, 0, 255).
  Image expectedMask(sprite->Width(), sprite->Height());
  for (int32_t y = 0; y < sprite->Height(); ++y) {
    for (int32_t x = 0; x < sprite->Width(); ++x) {
      const Color c = sprite->At(x, y);
      ASSERT_TRUE(c == Black || c == SpriteColor)
          << "sprite pixel (" << x << ", " << y << "): expected black or " << Hex(SpriteColor)
          << ", got " << Hex(c);
      expectedMask.Set(x, y, c == Black ? White : Black);
    }
  }
  EXPECT_TRUE(SamePicture(expectedMask, *mask));
}

// ---------------------------------------------------------------------------------------------
// Inputs that once broke a decoder under the fuzzer stay here so that they never do again.

TEST(FuzzRegressions, EveryKeptInputDecodesOrIsRefused) {
  const std::filesystem::path directory(FUZZ_REGRESSIONS_DIR);
  ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory << " is missing";
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::optional<Bytes> bytes = ReadFile(entry.path());
    ASSERT_TRUE(bytes) << "cannot read " << entry.path();
    try {
      DecodePicture(*bytes, entry.path().filename().string());
    } catch (const PictureError&) {
      // A clear refusal is as good as a picture; a crash or another exception is not.
    }
  }
}

// The fuzzer's seeds start it in every path a good picture takes: each one decodes, at the size
// its name gives ("...-37x21.jpg"), but for the JPEG codings the decoder refuses ("refused-...":
// progressive and arithmetic ones), which the fuzzer mutates towards the baseline ones.
TEST(FuzzSeeds, EveryOneDecodesAtTheSizeItsNameGives) {
  const std::filesystem::path directory(FUZZ_SEEDS_DIR);
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const size_t dash = name.rfind('-'), times = name.rfind('x');
    ASSERT_TRUE(dash != std::string::npos && times != std::string::npos && times > dash);
    const std::optional<Bytes> bytes = ReadFile(entry.path());
    ASSERT_TRUE(bytes) << "cannot read " << entry.path();
    if (name.starts_with("refused-")) {
      EXPECT_THROW(DecodePicture(*bytes, name), PictureError);
      ++seeds;
      continue;
    }
    const Image image = DecodePicture(*bytes, name);
    EXPECT_EQ(image.Width(), std::stoi(name.substr(dash + 1, times - dash - 1)));
    EXPECT_EQ(image.Height(), std::stoi(name.substr(times + 1)));
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << directory;
}

}  // namespace
}  // namespace platform
