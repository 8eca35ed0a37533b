// The clipping contract, the bitwise results of raster copies, and BitBlt's codes.
#include "platform/core/RasterCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "platform/core/DrawingSurface.h"
#include "platform/core/RowKernels.h"

namespace platform {

// Checks raster copying at three levels against one slow pixel-by-pixel model. A table pins the
// clipped rectangle for edge and extreme inputs, then feeds the same inputs to the real copy.
// Random small copies, direct calls of the row loops and copies within one image are compared with
// the model. The last tests go through drawing surfaces, which also record changed rectangles, so
// they check the operation codes and that record together. Patterns are computed from a seed, so
// source and destination can be told apart and rebuilt identically.
std::ostream& operator<<(std::ostream& out, const ClippedCopy& c) {
  return out << "{dest (" << c.DestX << ", " << c.DestY << "), source (" << c.SourceX << ", "
             << c.SourceY << "), " << c.Width << " x " << c.Height << "}";
}

namespace {

// The two ends of the 32-bit range drive the cases where position plus size does not fit in 32
// bits: 3 + Max already overflows, while Min + Max is -1.
constexpr int32_t Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Max = std::numeric_limits<int32_t>::max();

// Distinct, recognisable pixels: every pixel of a pattern differs from its neighbours.
Image Pattern(int32_t width, int32_t height, Color seed) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The unsigned product wraps by definition, so a large seed is fine. The mask keeps the top
      // byte zero, as in a plain RGB colour. One step right adds 131 and one step down 977, so a
      // copy shifted by a column or row shows up.
      image.Set(x, y, (seed * 2654435761u + static_cast<Color>(y * 977 + x * 131)) & 0xFFFFFF);
    }
  }
  return image;
}

// The contract, pixel by pixel: copy index (i, j) takes part only where its source pixel lies
// inside the source and its destination pixel inside the destination.
Image Reference(const Image& dest, int64_t x, int64_t y, int64_t w, int64_t h, const Image& src,
                int64_t sx, int64_t sy, RasterOp op) {
  // The result goes into a separate image while pixels are read from the untouched destination.
  // This lets a caller pass the same image as source and destination and still get the values from
  // before the copy.
  Image out = dest;
  // The cost is w times h before any clipping, so callers must pass small sizes. Zero or negative
  // sizes run no iterations and return the destination unchanged.
  for (int64_t j = 0; j < h; ++j) {
    for (int64_t i = 0; i < w; ++i) {
      const int64_t dx = x + i, dy = y + j, px = sx + i, py = sy + j;
      // These checks run in 64 bits, before the coordinates are handed to the image, so an outside
      // position is skipped rather than read.
      if (dx < 0 || dy < 0 || dx >= dest.Width() || dy >= dest.Height()) continue;
      if (px < 0 || py < 0 || px >= src.Width() || py >= src.Height()) continue;
      const Color d = dest.At(dx, dy), s = src.At(px, py);
      out.Set(dx, dy, op == RasterOp::And ? (d & s) : op == RasterOp::Or ? (d | s) : s);
    }
  }
  return out;
}

// One row of the clipping table: a requested copy and the rectangle that should survive. An empty
// Expected means that nothing may be copied, which is different from a rectangle of size zero.
struct ClipCase {
  std::string Name;
  Size Dest;
  int32_t X, Y, Width, Height;
  Size Source;
  int32_t SourceX, SourceY;
  std::optional<ClippedCopy> Expected;
  // The case's name in test output, instead of its bytes.
  friend void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.Name; }
};

class ClipTable : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipTable, ClipsToBothImagesAndTouchesNothingElse) {
  const ClipCase& c = GetParam();
  const Rect from{c.SourceX, c.SourceY, c.Width, c.Height};
  const auto got = ClipCopy(c.Dest, {c.X, c.Y}, c.Source, from);
  if (c.Expected) {
    // A fatal assertion, because the next line dereferences the result and must not run without
    // one.
    ASSERT_TRUE(got.has_value()) << "expected " << *c.Expected << ", got no copy";
    EXPECT_EQ(*got, *c.Expected);
  } else {
    EXPECT_FALSE(got.has_value()) << "expected no copy, got " << *got;
  }

  // The copy itself: the clipped rectangle combined, every other pixel unchanged.
  for (RasterOp op : {RasterOp::Copy, RasterOp::And, RasterOp::Or}) {
    Image dest = Pattern(c.Dest.Width, c.Dest.Height, 7);
    const Image source = Pattern(c.Source.Width, c.Source.Height, 11);
    // Stays equal to the destination when the case expects no copy, so the comparison below then
    // proves that no pixel was touched.
    Image expected = dest;
    if (c.Expected) {
      const ClippedCopy& e = *c.Expected;
      // The model gets the already clipped rectangle, not the requested one: looping over a
      // request of Max by Max pixels would never finish in practice.
      expected =
          Reference(dest, e.DestX, e.DestY, e.Width, e.Height, source, e.SourceX, e.SourceY, op);
    }
    // The real copy gets the unclipped request, so it has to do its own clipping and report the
    // rectangle it changed, which is an empty one when nothing was copied.
    const Rect changed = RasterCopy(dest, {c.X, c.Y}, source, from, op);
    EXPECT_TRUE(dest == expected) << "pixels differ from the clipped copy, op "
                                  << static_cast<int>(op);
    EXPECT_EQ(changed, c.Expected ? c.Expected->DestRect() : Rect{});
  }
}

const Size D{20, 10};  // destination
const Size S{6, 4};    // source

// Cutting one side moves the other by the same amount. In LeftEdge, x = -2 loses two columns, so
// the source starts at column 2 and 4 of 6 columns remain. In NegativeSourceOrigin, source (-2,
// -1) moves the destination from (3, 2) to (5, 3) and leaves 4 x 3. In FarEndOfHugeCopy, the range
// ends before Min + 10 + Max = 9, so destination columns 0 to 8 are covered, and the source's six
// columns limit the width to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipTable,
    testing::Values(
        ClipCase{"Inside", D, 3, 2, 6, 4, S, 0, 0, ClippedCopy{3, 2, 0, 0, 6, 4}},
        ClipCase{"PartOfSource", D, 3, 2, 2, 3, S, 1, 1, ClippedCopy{3, 2, 1, 1, 2, 3}},
        ClipCase{"LeftEdge", D, -2, 2, 6, 4, S, 0, 0, ClippedCopy{0, 2, 2, 0, 4, 4}},
        ClipCase{"TopEdge", D, 3, -3, 6, 4, S, 0, 0, ClippedCopy{3, 0, 0, 3, 6, 1}},
        ClipCase{"RightEdge", D, 17, 2, 6, 4, S, 0, 0, ClippedCopy{17, 2, 0, 0, 3, 4}},
        ClipCase{"BottomEdge", D, 3, 8, 6, 4, S, 0, 0, ClippedCopy{3, 8, 0, 0, 6, 2}},
        ClipCase{"Corner", D, 18, 9, 6, 4, S, 0, 0, ClippedCopy{18, 9, 0, 0, 2, 1}},
        ClipCase{"AllOutsideLeft", D, -6, 2, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"AllOutsideRight", D, 20, 2, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"AllOutsideBelow", D, 3, 10, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"SizeLargerThanSource", D, 3, 2, 1935, 1755, S, 0, 0,
                 ClippedCopy{3, 2, 0, 0, 6, 4}},
        ClipCase{"NegativeSourceOrigin", D, 3, 2, 6, 4, S, -2, -1, ClippedCopy{5, 3, 0, 0, 4, 3}},
        ClipCase{"SourceOriginPastSource", D, 3, 2, 6, 4, S, 6, 0, std::nullopt},
        ClipCase{"ZeroWidth", D, 3, 2, 0, 4, S, 0, 0, std::nullopt},
        ClipCase{"ZeroHeight", D, 3, 2, 6, 0, S, 0, 0, std::nullopt},
        ClipCase{"NegativeSize", D, 3, 2, -6, -4, S, 0, 0, std::nullopt},
        ClipCase{"EmptySource", D, 3, 2, 6, 4, Size{0, 0}, 0, 0, std::nullopt},
        ClipCase{"EmptyDestination", Size{0, 0}, 0, 0, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"MinPosition", D, Min, Min, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"MaxPosition", D, Max, Max, 6, 4, S, 0, 0, std::nullopt},
        ClipCase{"MaxSize", D, 3, 2, Max, Max, S, 0, 0, ClippedCopy{3, 2, 0, 0, 6, 4}},
        ClipCase{"MinSize", D, 3, 2, Min, Min, S, 0, 0, std::nullopt},
        ClipCase{"MinPositionMaxSize", D, Min, Min, Max, Max, S, 0, 0, std::nullopt},
        ClipCase{"MinSourceMaxSize", D, 0, 0, Max, Max, S, Min, Min, std::nullopt},
        ClipCase{"MaxSourceOrigin", D, 0, 0, 6, 4, S, Max, Max, std::nullopt},
        // Only the last pixels of a copy two billion pixels wide land inside both images.
        ClipCase{"FarEndOfHugeCopy", D, Min + 10, 2, Max, 4, S, Min + 10, 0,
                 ClippedCopy{0, 2, 0, 0, 6, 4}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return info.param.Name; });

TEST(RasterCopy, MatchesTheContractOnRandomSmallCopies) {
  // The fixed seed makes a run repeatable with the same build and standard library.
  std::mt19937 random(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 2000; ++round) {
    // Sizes may be zero, so empty images take part. The two seeds differ, so source pixels cannot
    // pass for destination pixels.
    const Image dest = Pattern(pick(0, 9), pick(0, 9), static_cast<Color>(round));
    const Image source = Pattern(pick(0, 7), pick(0, 7), static_cast<Color>(round + 1));
    // The ranges reach beyond the images on each side and include negative sizes, so many rounds
    // are clipped partly or entirely.
    const int32_t x = pick(-10, 12), y = pick(-10, 12), w = pick(-2, 12), h = pick(-2, 12);
    const int32_t sx = pick(-9, 9), sy = pick(-9, 9);
    const RasterOp op = round % 3 == 0   ? RasterOp::And
                        : round % 3 == 1 ? RasterOp::Or
                                         : RasterOp::Copy;
    Image got = dest;
    RasterCopy(got, {x, y}, source, {sx, sy, w, h}, op);
    ASSERT_TRUE(got == Reference(dest, x, y, w, h, source, sx, sy, op))
        << "copy of " << w << " x " << h << " from (" << sx << ", " << sy << ") of a "
        << source.Width() << " x " << source.Height() << " source to (" << x << ", " << y
        << ") of a " << dest.Width() << " x " << dest.Height() << " destination, op "
        << static_cast<int>(op);
  }
}

TEST(RasterCopy, CombinesEveryBitOfEveryChannel) {
  struct Bits {
    Color Dest, Source, And, Or;
  };
  for (const Bits& b :
       {Bits{0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}, Bits{0x123456, 0xFFFFFF, 0x123456, 0xFFFFFF},
        Bits{0xA5C3F0, 0x5A3C0F, 0x000000, 0xFFFFFF},
        Bits{0x808080, 0xFF0080, 0x800080, 0xFF8080}}) {
    // Two destinations are needed because a copy changes its destination in place. In the last
    // row, 0x808080 with 0xFF0080 gives 0x800080 for AND and 0xFF8080 for OR.
    Image andDest(1, 1, b.Dest), orDest(1, 1, b.Dest);
    const Image source(1, 1, b.Source);
    RasterCopy(andDest, {0, 0}, source, source.Bounds(), RasterOp::And);
    RasterCopy(orDest, {0, 0}, source, source.Bounds(), RasterOp::Or);
    EXPECT_EQ(andDest.At(0, 0), b.And) << std::hex << b.Dest << " AND " << b.Source;
    EXPECT_EQ(orDest.At(0, 0), b.Or) << std::hex << b.Dest << " OR " << b.Source;
  }
}

// Each processor build of the row loops (the portable one and whichever this processor gets)
// must give the plain loop's pixels for every width, the vector tails included.
TEST(RowKernels, EveryBuildCombinesLikeThePlainLoop) {
  struct Build {
    const char* Name;
    RowKernels Kernels;
  };
  for (const Build& build : {Build{"portable", PortableRowKernels()},
                             Build{"chosen for this processor", ChosenRowKernels()}}) {
    SCOPED_TRACE(build.Name);
    // Width 0 is included: the kernel must then leave the destination alone.
    for (int32_t width = 0; width <= 40; ++width) {
      const Image source = Pattern(width + 3, 3, 9);
      for (const RasterOp op : {RasterOp::And, RasterOp::Or}) {
        // The block starts at column 2 of row 1, which leaves two columns to its left, three to
        // its right and a row above. A kernel that writes outside its width changes one of them
        // and fails the comparison.
        Image dest = Pattern(width + 5, 4, 4);
        const Image expected = Reference(dest, 2, 1, width, 3, source, 1, 0, op);
        const RowKernel kernel = op == RasterOp::And ? build.Kernels.And : build.Kernels.Or;
        // Kernels do no clipping that this test relies on: the caller passes pointers to the first
        // pixels and a block that fits both images. The two images have different widths and start
        // columns, so mixing up their pitches would show.
        kernel(dest.Row(1) + 2, dest.Pitch(), source.Row(0) + 1, source.Pitch(), width, 3);
        ASSERT_TRUE(dest == expected) << "width " << width << ", op " << static_cast<int>(op);
      }
    }
  }
}

// A copy within one image reads the pixels as they were before it, wherever the two parts
// overlap.
TEST(RasterCopy, WithinOneImageReadsThePixelsAsTheyWere) {
  for (const RasterOp op : {RasterOp::Copy, RasterOp::And, RasterOp::Or}) {
    const Image before = Pattern(12, 9, 6);
    Image image = before;
    // The parts overlap: pixel (3, 2) receives (1, 1) but is also the source for (5, 3). A plain
    // forward loop would overwrite it before reading it.
    RasterCopy(image, {3, 2}, image, {1, 1, 8, 6}, op);
    EXPECT_TRUE(image == Reference(before, 3, 2, 8, 6, before, 1, 1, op))
        << "op " << static_cast<int>(op);
  }
}

// A surface whose base is `picture`, with nothing counted as changed yet.
DrawingSurface SurfaceOf(const Image& picture) {
  DrawingSurface surface;
  surface.Reset(picture);
  // Discards whatever Reset recorded. Without this, the tests that compare the exact list of
  // changes would also see the setup.
  surface.TakeChanges();
  return surface;
}

TEST(BitBlt, EachCodeCombinesWithItsOperation) {
  struct Code {
    uint32_t Rop;
    RasterOp Op;
  };
  for (const Code& c :
       {Code{SRCCOPY, RasterOp::Copy}, Code{SRCAND, RasterOp::And}, Code{SRCPAINT, RasterOp::Or}}) {
    SCOPED_TRACE(std::to_string(c.Rop));
    const Image picture = Pattern(9, 7, 3);
    const Image sprite = Pattern(5, 4, 5);
    DrawingSurface dest = SurfaceOf(picture);
    const DrawingSurface source = SurfaceOf(sprite);
    // Clipped on two sides: columns 6 to 10 stop at the picture's width of 9, and row -1 is
    // dropped. That leaves 3 x 3 pixels at (6, 0), the single change expected below. A clipped
    // copy still counts as success.
    EXPECT_TRUE(BitBlt(dest, 6, -1, 5, 4, source, 1, 0, c.Rop));
    EXPECT_TRUE(dest.Pixels() == Reference(picture, 6, -1, 5, 4, sprite, 1, 0, c.Op));
    EXPECT_EQ(dest.TakeChanges(), (std::vector<Rect>{{6, 0, 3, 3}}));
  }
}

TEST(BitBlt, UnknownCodeChangesNothingAndFails) {
  DrawingSurface dest = SurfaceOf(Pattern(8, 8, 3));
  const DrawingSurface source = SurfaceOf(Pattern(8, 8, 5));
  const Image before = dest.Pixels();
  // The copy would fit both surfaces completely and their patterns differ, so unchanged pixels
  // here come from refusing the code and not from clipping.
  for (uint32_t rop : {0u, 0x00660046u /* SRCINVERT */, 0xFFFFFFFFu}) {
    EXPECT_FALSE(BitBlt(dest, 0, 0, 8, 8, source, 0, 0, rop)) << std::hex << rop;
    EXPECT_TRUE(dest.Pixels() == before);
    EXPECT_TRUE(dest.TakeChanges().empty());
  }
}

}  // namespace
}  // namespace platform
