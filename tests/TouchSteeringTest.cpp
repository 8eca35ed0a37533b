// A finger held on the floor, turned into arrow keys by the browser's touch steering, on Form1.
#include "platform/core/TouchSteering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFixture.h"

namespace scene {
namespace {

using namespace testing_support;
using namespace platform;
using std::chrono::milliseconds;

// As the browser backend does: every refresh of the floor tells the steering where the sprite
// now is, and what the steering answers goes to the window as key events.
class Steering : public SceneFixture {
 protected:
  void Send(const std::vector<Event>& events) {
    for (const Event& e : events) Backend.Post(e);
  }
  void RunFor(int ms) {
    for (int t = 0; t < ms; t += 10) {
      Loop.RunUntil(Backend.Now() + milliseconds{10});
      Send(Touch.DrawingMoved(Backend.FocusedDrawing()));
    }
  }
  // The sprite's centre in window client pixels, from its colour on the floor.
  Point SpriteCentre() const {
    const Rect r = SpriteColorBounds(Floor());
    const Rect client = Form->PictureFloor.ClientRect();
    return {client.X + r.X + r.Width / 2, client.Y + r.Y + r.Height / 2};
  }
  Point FromSprite(int dx, int dy) const {
    const Point c = SpriteCentre();
    return {c.X + dx, c.Y + dy};
  }
  bool AnyTimerRunning() const {
    return Form->Timer37.Enabled() || Form->Timer38.Enabled() || Form->Timer39.Enabled() ||
           Form->Timer40.Enabled();
  }

  TouchSteering Touch;
};

TEST_F(Steering, TheFocusedDrawingIsWhereTheSpriteIsDrawnInTheWindow) {
  // What the copies changed: the mask's black and the sprite's colours, at the sprite's place.
  const Rect drawn = Backend.FocusedDrawing();
  const Rect sprite = SpriteColorBounds(Floor());
  const Rect client = Form->PictureFloor.ClientRect();
  const Rect shown{client.X + sprite.X, client.Y + sprite.Y, sprite.Width, sprite.Height};
  EXPECT_EQ(Intersect(drawn, shown), shown);
  EXPECT_LE(std::abs(drawn.X + drawn.Width / 2 - SpriteCentre().X), 1);
  EXPECT_LE(std::abs(drawn.Y + drawn.Height / 2 - SpriteCentre().Y), 1);
}

struct Hold {
  std::string Name;
  int Dx, Dy;        // the finger, from the sprite's centre
  int SignX, SignY;  // which way the sprite must go
};

class Holds : public Steering, public ::testing::WithParamInterface<Hold> {};

TEST_P(Holds, MoveTheSpriteTowardTheFingerByWholeSteps) {
  const Hold& h = GetParam();
  Send(Touch.Press(FromSprite(h.Dx, h.Dy)));
  RunFor(100);
  const int dx = Form->PosX.ToInt32() - StartX, dy = Form->PosY - StartY;
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  EXPECT_EQ(sign(dx), h.SignX) << "moved " << dx << ", " << dy;
  EXPECT_EQ(sign(dy), h.SignY) << "moved " << dx << ", " << dy;
  EXPECT_EQ(dx % StepPixels, 0);
  EXPECT_EQ(dy % StepPixels, 0);
  if (h.SignX != 0 && h.SignY != 0) {
    EXPECT_EQ(dx * h.SignX, dy * h.SignY) << "not diagonal";
  }
  Send(Touch.Release());
  RunFor(10);
  EXPECT_FALSE(AnyTimerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Fingers, Holds,
    ::testing::Values(Hold{"Right", 250, 0, 1, 0}, Hold{"DownLeft", -90, 90, -1, 1},
                      Hold{"LeftALittleHigh", -250, -30, -1, 0}, Hold{"Above", 20, -95, 0, -1},
                      Hold{"UpRight", 200, -150, 1, -1}, Hold{"OnTheSprite", 5, -5, 0, 0}),
    [](const auto& info) { return info.param.Name; });

TEST_F(Steering, TheSpriteStopsUnderAFingerHeldStill) {
  const Point finger = FromSprite(150, 0);
  Send(Touch.Press(finger));
  RunFor(400);
  EXPECT_FALSE(AnyTimerRunning());
  EXPECT_TRUE(Backend.FocusedDrawing().Contains(finger));
  EXPECT_EQ(Form->PosY, StartY);
}

TEST_F(Steering, ADragTurnsTheSpriteAndLiftingStopsIt) {
  Send(Touch.Press(FromSprite(250, 0)));
  RunFor(50);
  const int xAfterRight = Form->PosX.ToInt32();
  EXPECT_GT(xAfterRight, StartX);
  EXPECT_EQ(Form->PosY, StartY);
  Send(Touch.Move(FromSprite(0, 200)));
  RunFor(50);
  EXPECT_EQ(Form->PosX.ToInt32(), xAfterRight);
  const int yAfterDown = Form->PosY;
  EXPECT_GT(yAfterDown, StartY);
  Send(Touch.Release());
  RunFor(50);
  EXPECT_EQ(Form->PosY, yAfterDown);
  EXPECT_FALSE(AnyTimerRunning());
}

}  // namespace
}  // namespace scene
