// Restoring and repainting only what changed gives exactly the pixels of a full restore.
#include <gtest/gtest.h>

#include <random>

#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using platform::Event;
using platform::EventKind;

class DirtyRegions : public SceneFixture {
 protected:
  void Draw(int32_t x, int32_t y) {
    Form->PosX = NumericVariant(NumericVariant::Value{x});
    Form->PosY = static_cast<int16_t>(y);
    Form->DrawSprite();
  }
  // Has the window told that its contents must be shown again, as the window system does.
  void Expose() {
    Backend.Post({.Kind = EventKind::Exposed});
    Loop.RunUntil(Backend.Now());
  }
};

TEST_F(DirtyRegions, EveryFrameOfRandomPathsEqualsAFullRestore) {
  const uint32_t seed = 20261222;
  std::mt19937 random(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // The places where the sprite just reaches into the floor or just leaves it.
  const platform::Size sprite = Form->PictureMain.Picture().Size();
  const int32_t leftEdge = 1 - sprite.Width, rightEdge = FloorWidth - 1;
  const int32_t topEdge = 1 - sprite.Height, bottomEdge = FloorHeight - 1;
  int32_t x = 100, y = 100;
  for (int frame = 0; frame < 3000; ++frame) {
    switch (pick(0, 9)) {
      case 0:  // a large jump, often out of sight
        x = pick(-400, 900);
        y = pick(-400, 800);
        break;
      case 1: {  // right up to an edge
        const bool left = pick(0, 1);
        x = (left ? leftEdge : rightEdge) + pick(-2, 2);
        break;
      }
      case 2: {
        const bool top = pick(0, 1);
        y = (top ? topEdge : bottomEdge) + pick(-2, 2);
        break;
      }
      default:  // a tick of one or two held keys
        x += 10 * pick(-1, 1);
        y += 10 * pick(-1, 1);
        break;
    }
    Draw(x, y);
    const platform::Image& expected = FullRestore(x, y);
    ASSERT_TRUE(Floor() == expected) << "seed " << seed << ", frame " << frame << " at (" << x
                                     << ", " << y << "): " << FirstDifference(Floor(), expected);
    // Every few frames, what the partial repaints left on screen must equal a full repaint.
    if (frame % 5 == 4) {
      const platform::Image screen = Backend.Screen();
      Expose();
      ASSERT_TRUE(screen == Backend.Screen())
          << "seed " << seed << ", frame " << frame << " at (" << x << ", " << y
          << "), screen: " << FirstDifference(screen, Backend.Screen());
    }
  }
}

TEST_F(DirtyRegions, ATickRepaintsOnlyAroundTheSprite) {
  Draw(200, 150);
  Draw(210, 150);
  int64_t painted = 0;
  platform::Rect all;
  for (const platform::Rect& r : Backend.LastAreas()) {
    painted += int64_t{r.Width} * r.Height;
    all = platform::Union(all, r);
  }
  // A 10-pixel step touches at most the sprite's coloured part widened by the step.
  const platform::Rect sprite = SpriteColorBounds(Form->PictureMain.Picture());
  EXPECT_LE(painted, int64_t{sprite.Width + StepPixels} * sprite.Height);
  EXPECT_TRUE(platform::Intersect(all, Form->PictureFloor.ClientRect()) == all);
  // A redraw where nothing is visible paints nothing, but still reaches the screen.
  Draw(-300, -300);
  Draw(-310, -300);
  const int before = Backend.PresentCount();
  Draw(-320, -300);
  EXPECT_EQ(Backend.PresentCount(), before + 1);
  EXPECT_TRUE(Backend.LastAreas().empty());
}

TEST_F(DirtyRegions, ExposeRepaintsTheWholeWindow) {
  Draw(300, 200);
  Expose();
  ASSERT_EQ(Backend.LastAreas().size(), 1u);
  EXPECT_EQ(Backend.LastAreas()[0], Form->Frame().Bounds());
}

}  // namespace
}  // namespace scene
