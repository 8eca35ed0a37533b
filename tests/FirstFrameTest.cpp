// The window's layout, its first frame, and the floor the sprite leaves at any position.
#include <gtest/gtest.h>

#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using platform::Rect;

class FirstFrame : public SceneFixture {};

TEST_F(FirstFrame, WindowAndPanelsAreLaidOutAsDesigned) {
  EXPECT_EQ(Backend.Caption(), "Form1");
  EXPECT_EQ(Backend.ClientSize(), (platform::Size{532, 511}));
  EXPECT_TRUE(Backend.Shown());
  struct Layout {
    const platform::PicturePanel& Panel;
    Rect Outer;
    int32_t WidthTwips, HeightTwips;
    int TabIndex;
  };
  for (const Layout& l : {Layout{Form->PictureFloor, {8, 8, 513, 377}, 7695, 5655, 0},
                          Layout{Form->PictureMain, {8, 392, 129, 117}, 1935, 1755, 1},
                          Layout{Form->PictureMirror, {120, 392, 129, 117}, 1935, 1755, 2}}) {
    SCOPED_TRACE(l.Panel.Name());
    EXPECT_EQ(l.Panel.OuterRect(), l.Outer);
    EXPECT_EQ(l.Panel.Hdc().Pixels().Size(),
              (platform::Size{l.Outer.Width - 4, l.Outer.Height - 4}));
    EXPECT_EQ(l.Panel.Width(), l.WidthTwips);
    EXPECT_EQ(l.Panel.Height(), l.HeightTwips);
    EXPECT_EQ(l.Panel.TabIndex(), l.TabIndex);
    EXPECT_TRUE(l.Panel.AutoRedraw());
  }
  EXPECT_TRUE(Form->PictureFloor.HasFocus());
  for (const platform::Timer* t :
       {&Form->Timer37, &Form->Timer38, &Form->Timer39, &Form->Timer40}) {
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(t->Interval(), std::chrono::milliseconds{10});
  }
  EXPECT_EQ(Form->PosX, NumericVariant(int16_t{100}));
  EXPECT_EQ(Form->PosY, 100);
}

TEST_F(FirstFrame, FloorShowsTheEllipseAtTheStartPositionAndThePhotographElsewhere) {
  const platform::Image expected = ExpectedFloor(100, 100);
  EXPECT_TRUE(Floor() == expected) << FirstDifference(Floor(), expected);

  int count = 0;
  Rect bounds;
  for (int32_t y = 0; y < Floor().Height(); ++y) {
    for (int32_t x = 0; x < Floor().Width(); ++x) {
      if (Floor().At(x, y) == SpriteColor) {
        ++count;
        bounds = platform::Union(bounds, {x, y, 1, 1});
      }
    }
  }
  EXPECT_EQ(count, 4730);
  EXPECT_EQ(bounds, (Rect{121, 115, 76, 80})) << "columns 121 to 196, rows 115 to 194";
  for (int32_t x = 0; x < FloorWidth; ++x) {
    ASSERT_EQ(Floor().At(x, 372), PanelBackColor) << "bottom row, column " << x;
  }
}

TEST_F(FirstFrame, ScreenShowsTheComposedFrameWithTheMaskPanelInFront) {
  EXPECT_TRUE(Backend.Screen() == Form->Frame())
      << FirstDifference(Backend.Screen(), Form->Frame());
  const platform::Image& screen = Backend.Screen();
  // The floor's client area starts at (10, 10) inside its border.
  EXPECT_EQ(screen.At(10 + 150, 10 + 150), SpriteColor);
  // In the strip where the panels overlap, the mask panel's white surround covers the sprite
  // panel's black one.
  for (int32_t x = 122; x <= 136; ++x) {
    ASSERT_EQ(screen.At(x, 394 + 5), platform::Rgb(255, 255, 255)) << "column " << x;
  }
  // Left of the strip the sprite panel's black surround shows.
  EXPECT_EQ(screen.At(115, 394 + 5), 0u);
}

TEST_F(FirstFrame, SourcePanelsKeepTheirPicturesWhateverIsDrawn) {
  for (int i = 0; i < 3; ++i) Form->DrawSprite();
  EXPECT_TRUE(Form->PictureMain.Hdc().Pixels() == Form->PictureMain.Picture());
  EXPECT_TRUE(Form->PictureMirror.Hdc().Pixels() == Form->PictureMirror.Picture());
  EXPECT_EQ(Form->PictureMain.Picture().At(60, 50), SpriteColor);
  EXPECT_EQ(Form->PictureMirror.Picture().At(60, 50), 0u);
  EXPECT_EQ(Form->PictureMirror.Picture().At(0, 0), platform::Rgb(255, 255, 255));
}

struct Position {
  int32_t X, Y;
};

class FloorAtPosition : public SceneFixture, public ::testing::WithParamInterface<Position> {};

TEST_P(FloorAtPosition, EqualsThePhotographWithTheSpritePaintedOnIt) {
  const auto [x, y] = GetParam();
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
  Form->PosX = NumericVariant(int16_t{250});
  Form->PosY = 200;
  Form->DrawSprite();
  Form->PosX = NumericVariant(NumericVariant::Value{x});
  Form->PosY = static_cast<int16_t>(y);
  Form->DrawSprite();
  EXPECT_TRUE(Floor() == expected)
      << "after a move away and back: " << FirstDifference(Floor(), expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, FloorAtPosition,
                         ::testing::Values(Position{100, 100}, Position{-200, -200},
                                           Position{600, 100}, Position{450, 300}, Position{0, 0},
                                           Position{-60, -50}, Position{508, 372},
                                           Position{509, 373}, Position{-124, -112},
                                           Position{-125, 100}, Position{32767, -32768},
                                           Position{-2147483647 - 1, 32767}),
                         [](const auto& info) {
                           auto name = [](int32_t v) {
                             return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -int64_t{v} : v);
                           };
                           return name(info.param.X) + "_" + name(info.param.Y);
                         });

TEST_F(FirstFrame, NothingOfThePhotographChangesWhenTheSpriteIsOutside) {
  Form->PosX = NumericVariant(int16_t{-200});
  Form->PosY = -200;
  Form->DrawSprite();
  EXPECT_TRUE(Floor() == Form->PictureFloor.Hdc().Base());
}

}  // namespace
}  // namespace scene
