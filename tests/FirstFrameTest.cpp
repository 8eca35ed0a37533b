// The window's layout, its first frame, and the floor the sprite leaves at any position.
#include <gtest/gtest.h>

#include <ostream>

#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using platform::Rect;

// Adds nothing to the shared fixture; it only gives these tests their suite name. Every test gets
// a fresh form and backend, so positions changed in one do not reach the next.
class FirstFrame : public SceneFixture {};

// The pixel rectangle of a place designed in twips.
Rect InPixels(const TwipsPlace& place) {
  using platform::TwipsToPixels;
  // Converts each of the four measures on its own, so the result can be compared directly with a
  // panel's outer rectangle, border included.
  return {TwipsToPixels(place.Left, "left"), TwipsToPixels(place.Top, "top"),
          TwipsToPixels(place.Width, "width"), TwipsToPixels(place.Height, "height")};
}

TEST_F(FirstFrame, WindowAndPanelsAreLaidOutAsDesigned) {
  using platform::BorderPixels;
  EXPECT_EQ(Backend.Caption(), "Form1");
  EXPECT_EQ(Backend.ClientSize(),
            (platform::Size{platform::TwipsToPixels(ClientWidthTwips, "width"),
                            platform::TwipsToPixels(ClientHeightTwips, "height")}));
  // The backend's window and the form must agree on the size, besides both matching the design.
  EXPECT_EQ(Backend.ClientSize(), Form->ClientSize());
  EXPECT_TRUE(Backend.Shown());
  // Holds the panel by reference, so the checks look at the form's own panel and not at a copy.
  struct Layout {
    const platform::PicturePanel& Panel;
    TwipsPlace Place;
    int TabIndex;
  };
  for (const Layout& l :
       {Layout{Form->PictureFloor, FloorPlace, 0}, Layout{Form->PictureMain, SpritePlace, 1},
        Layout{Form->PictureMirror, MaskPlace, 2}}) {
    SCOPED_TRACE(l.Panel.Name());
    const Rect outer = l.Panel.OuterRect();
    EXPECT_EQ(outer, InPixels(l.Place));
    // Intersecting with the frame leaves a rectangle unchanged only when it lies wholly inside.
    EXPECT_EQ(platform::Intersect(outer, Form->Frame().Bounds()), outer) << "inside the window";
    // The drawing surface excludes the border, which takes BorderPixels on both sides of each
    // dimension.
    EXPECT_EQ(l.Panel.Hdc().Pixels().Size(),
              (platform::Size{outer.Width - 2 * BorderPixels, outer.Height - 2 * BorderPixels}));
    // A panel's Width and Height are in twips, as designed, unlike the pixel rectangles above.
    EXPECT_EQ(l.Panel.Width(), l.Place.Width);
    EXPECT_EQ(l.Panel.Height(), l.Place.Height);
    EXPECT_EQ(l.Panel.TabIndex(), l.TabIndex);
    EXPECT_TRUE(l.Panel.AutoRedraw());
  }
  // The sprite and the mask panel are sized to their pictures, which the design matches.
  for (const platform::PicturePanel* panel : {&Form->PictureMain, &Form->PictureMirror}) {
    EXPECT_EQ(panel->Hdc().Pixels().Size(), panel->Picture().Size()) << panel->Name();
  }
  // Arrow keys move the sprite only while the floor has the focus, so it must have it from the
  // start.
  EXPECT_TRUE(Form->PictureFloor.HasFocus());
  for (const platform::Timer* t :
       {&Form->Timer37, &Form->Timer38, &Form->Timer39, &Form->Timer40}) {
    // No timer runs before an arrow is pressed, so the sprite stands still at first.
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(t->Interval(), std::chrono::milliseconds{10});
  }
  EXPECT_EQ(Form->PosX, NumericVariant(int16_t{100}));
  EXPECT_EQ(Form->PosY, 100);
}

TEST_F(FirstFrame, FloorShowsTheEllipseAtTheStartPositionAndThePhotographElsewhere) {
  const platform::Image expected = ExpectedFloor(StartX, StartY);
  // Compared with == inside EXPECT_TRUE so that a failure prints the first differing pixel and not
  // two whole images.
  EXPECT_TRUE(Floor() == expected) << FirstDifference(Floor(), expected);

  // The sprite's pixels, whole, moved to the start position, and no others of its colour.
  const platform::Image& sprite = Form->PictureMain.Picture();
  // Adds one for each pixel that equals SpriteColor exactly, since a true comparison counts as 1.
  const auto pixelsOfSpriteColor = [](const platform::Image& image) {
    int count = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
      for (int32_t x = 0; x < image.Width(); ++x) count += image.At(x, y) == SpriteColor;
    }
    return count;
  };
  // The bounds are measured in the sprite's own picture and then shifted by the start position,
  // which gives the place expected on the floor.
  Rect spriteBounds = SpriteColorBounds(sprite);
  spriteBounds.X += StartX;
  spriteBounds.Y += StartY;
  // Without this, a sprite picture with no pixel of the colour would let the equal counts below
  // pass as 0 and 0.
  EXPECT_GT(pixelsOfSpriteColor(sprite), 0);
  // An equal count rules out lost pixels and stray ones of the same colour; the bounds on the next
  // line fix where they are.
  EXPECT_EQ(pixelsOfSpriteColor(Floor()), pixelsOfSpriteColor(sprite));
  EXPECT_EQ(SpriteColorBounds(Floor()), spriteBounds);
  // The photograph is a row shorter than the floor, whose background shows below it.
  for (int32_t x = 0; x < FloorWidth; ++x) {
    // The last row has index FloorHeight - 1. The check is fatal, so a wrong row stops at its
    // first column and does not fail once per column.
    ASSERT_EQ(Floor().At(x, FloorHeight - 1), PanelBackColor) << "bottom row, column " << x;
  }
}

TEST_F(FirstFrame, ScreenShowsTheComposedFrameWithTheMaskPanelInFront) {
  EXPECT_TRUE(Backend.Screen() == Form->Frame())
      << FirstDifference(Backend.Screen(), Form->Frame());
  const platform::Image& screen = Backend.Screen();
  const Rect floor = Form->PictureFloor.ClientRect();
  // With the sprite drawn at (100, 100), the floor's pixel (150, 150) is the sprite picture's (50,
  // 50), inside the ellipse.
  EXPECT_EQ(screen.At(floor.X + 150, floor.Y + 150), SpriteColor);
  // In the strip where the panels overlap, the mask panel's white surround covers the sprite
  // panel's black one.
  const Rect mask = Form->PictureMirror.ClientRect();
  const Rect spritePanel = Form->PictureMain.OuterRect();
  // Without an overlap the loop below would have no columns to visit and would pass without
  // checking anything.
  ASSERT_LT(mask.X, spritePanel.Right()) << "the panels overlap";
  // Five rows below the top of the mask panel's client area, where its picture is still white
  // surround.
  const int32_t row = mask.Y + 5;
  for (int32_t x = mask.X; x < spritePanel.Right(); ++x) {
    ASSERT_EQ(screen.At(x, row), assets::Pixel(assets::White)) << "column " << x;
  }
  // Left of the strip the sprite panel's black surround shows.
  EXPECT_EQ(screen.At(Form->PictureMirror.OuterRect().X - 5, row), 0u);
}

TEST_F(FirstFrame, SourcePanelsKeepTheirPicturesWhateverIsDrawn) {
  // Several draws in a row, because a source panel that was drawn on by mistake would differ from
  // its picture afterwards.
  for (int i = 0; i < 3; ++i) Form->DrawSprite();
  EXPECT_TRUE(Form->PictureMain.Hdc().Pixels() == Form->PictureMain.Picture());
  EXPECT_TRUE(Form->PictureMirror.Hdc().Pixels() == Form->PictureMirror.Picture());
  // The two pictures complement each other: at (60, 50) the sprite has its colour and the mask is
  // 0, while the mask's corner, outside the ellipse, is white.
  EXPECT_EQ(Form->PictureMain.Picture().At(60, 50), SpriteColor);
  EXPECT_EQ(Form->PictureMirror.Picture().At(60, 50), 0u);
  EXPECT_EQ(Form->PictureMirror.Picture().At(0, 0), assets::Pixel(assets::White));
}

// X has the full 32-bit range. Y is cast to int16_t before use, so a value outside -32768 to 32767
// would silently become another position.
struct Position {
  int32_t X, Y;
  // GoogleTest finds this function by argument lookup and prints the position with it when a case
  // fails.
  friend void PrintTo(const Position& c, std::ostream* out) {
    *out << "(" << c.X << ", " << c.Y << ")";
  }
};

class FloorAtPosition : public SceneFixture, public ::testing::WithParamInterface<Position> {};

TEST_P(FloorAtPosition, EqualsThePhotographWithTheSpritePaintedOnIt) {
  const auto [x, y] = GetParam();
  // Value{x} stores the number as int32_t even when it would fit 16 bits, so these cases draw from
  // the wider type.
  Form->PosX = NumericVariant(NumericVariant::Value{x});
  Form->PosY = static_cast<int16_t>(y);
  Form->DrawSprite();
  const platform::Image expected = ExpectedFloor(x, y);
  ASSERT_TRUE(Floor() == expected) << FirstDifference(Floor(), expected);
  EXPECT_TRUE(Backend.Screen() == Form->Frame())
      << FirstDifference(Backend.Screen(), Form->Frame());

  // Drawing again at the same place gives the same image; so does coming back from elsewhere.
  Form->DrawSprite();
  EXPECT_TRUE(Floor() == expected) << "second call: " << FirstDifference(Floor(), expected);
  // The detour puts the sprite on other pixels of the floor; any trace left there would show in
  // the last comparison.
  Form->PosX = NumericVariant(int16_t{250});
  Form->PosY = 200;
  Form->DrawSprite();
  Form->PosX = NumericVariant(NumericVariant::Value{x});
  Form->PosY = static_cast<int16_t>(y);
  Form->DrawSprite();
  EXPECT_TRUE(Floor() == expected)
      << "after a move away and back: " << FirstDifference(Floor(), expected);
}

// The positions cover the sprite inside, cut by an edge, touching only the last floor pixel at
// (FloorWidth - 1, FloorHeight - 1), and wholly outside. The extreme values would overflow any
// 32-bit sum that goes past the range. The smallest int32_t is written as a subtraction because
// 2147483648 is not an int literal.
INSTANTIATE_TEST_SUITE_P(Positions, FloorAtPosition,
                         ::testing::Values(Position{100, 100}, Position{-200, -200},
                                           Position{600, 100}, Position{450, 300}, Position{0, 0},
                                           Position{-60, -50},
                                           Position{FloorWidth - 1, FloorHeight - 1},
                                           Position{FloorWidth, FloorHeight}, Position{-124, -112},
                                           Position{-125, 100}, Position{32767, -32768},
                                           Position{-2147483647 - 1, 32767}),
                         [](const auto& info) {
                           // Test names take only letters, digits and underscores, so a minus sign
                           // becomes "m": (-60, -50) is named m60_m50. The value is widened to 64
                           // bits before negation, because the smallest int32_t has no positive
                           // counterpart in 32 bits.
                           auto name = [](int32_t v) {
                             return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -int64_t{v} : v);
                           };
                           return name(info.param.X) + "_" + name(info.param.Y);
                         });

TEST_F(FirstFrame, NothingOfThePhotographChangesWhenTheSpriteIsOutside) {
  Form->PosX = NumericVariant(int16_t{-200});
  Form->PosY = -200;
  Form->DrawSprite();
  // Base is the floor's surface without the sprite, so equality means that the earlier sprite at
  // the start position is gone and nothing new was drawn.
  EXPECT_TRUE(Floor() == Form->PictureFloor.Hdc().Base());
}

}  // namespace
}  // namespace scene
